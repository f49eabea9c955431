#include "runtime/temp_files.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

namespace runtime {
namespace {

// The signal handler may read only what was fully written before it was
// marked in use, so the table is fixed in size and filled before marking.
constexpr int kSlots = 4;
constexpr size_t kMaxPath = 4096;
char paths[kSlots][kMaxPath];
std::atomic<bool> used[kSlots];

void RemoveAndDie(int sig) {
  for (int i = 0; i < kSlots; ++i) {
    if (used[i].load()) ::unlink(paths[i]);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Leaves alone a signal the user asked to ignore (nohup, a parent's SIG_IGN).
void Install(int sig) {
  struct sigaction old {};
  if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = RemoveAndDie;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
}

}  // namespace

TempFileGuard::TempFileGuard(const std::string& path) : slot_(-1) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    Install(SIGINT);
    Install(SIGTERM);
  });
  if (path.size() >= kMaxPath) return;
  for (int i = 0; i < kSlots; ++i) {
    if (used[i].load()) continue;
    std::memcpy(paths[i], path.c_str(), path.size() + 1);
    used[i].store(true);
    slot_ = i;
    return;
  }
}

TempFileGuard::~TempFileGuard() {
  if (slot_ >= 0) used[slot_].store(false);
}

}  // namespace runtime
