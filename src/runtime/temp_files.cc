#include "runtime/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/fatal_signals.h"

namespace runtime {
namespace {

// The signal handler may read only what was fully written before it was
// marked in use, so the table is fixed in size and filled before marking.
constexpr int kSlots = 4;
constexpr size_t kMaxPath = 4096;
char paths[kSlots][kMaxPath];
std::atomic<bool> used[kSlots];

void RemoveAll() {
  for (int i = 0; i < kSlots; ++i) {
    if (used[i].load()) ::unlink(paths[i]);
  }
}

}  // namespace

TempFileGuard::TempFileGuard(const std::string& path) : slot_(-1) {
  base::OnFatalSignal(RemoveAll);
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

int CreateTempFile(std::string& name_template, std::optional<TempFileGuard>& guard, void (*between)()) {
  base::FatalSignalsHeld held;
  int fd = ::mkostemp(name_template.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (between) between();
  guard.emplace(name_template);
  return fd;
}

}  // namespace runtime
