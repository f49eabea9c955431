#include "base/fatal_signals.h"

#include <pthread.h>

#include <atomic>
#include <mutex>

namespace base {
namespace {

constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
                            SIGUSR1, SIGUSR2, SIGVTALRM, SIGXCPU, SIGXFSZ};

// The handler reads only entries written before the count that covers them.
constexpr int kMaxCleanups = 8;
SignalCleanup cleanups[kMaxCleanups];
std::atomic<int> cleanup_count{0};
std::mutex registering;

sigset_t FatalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kSignals) sigaddset(&set, sig);
  return set;
}

void RunCleanupsAndDie(int sig) {
  const int count = cleanup_count.load();
  for (int i = 0; i < count; ++i) cleanups[i]();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  // Blocked while the handler runs: delivered, with its default action, on return.
  ::raise(sig);
}

void InstallHandler() {
  struct sigaction action {};
  action.sa_handler = RunCleanupsAndDie;
  // A second signal waits until the first one's cleanups are done.
  action.sa_mask = FatalSet();
  for (int sig : kSignals) {
    struct sigaction old {};
    // A signal the user asked to ignore (nohup, a parent's SIG_IGN) stays
    // ignored, and one that already has a handler (a test harness's alarm)
    // keeps it.
    if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)
      continue;
    ::sigaction(sig, &action, nullptr);
  }
}

}  // namespace

bool OnFatalSignal(SignalCleanup cleanup) {
  std::lock_guard<std::mutex> lock(registering);
  const int count = cleanup_count.load();
  for (int i = 0; i < count; ++i) {
    if (cleanups[i] == cleanup) return true;
  }
  if (count == 0) InstallHandler();
  if (count == kMaxCleanups) return false;
  cleanups[count] = cleanup;
  cleanup_count.store(count + 1);
  return true;
}

FatalSignalsHeld::FatalSignalsHeld() {
  const sigset_t set = FatalSet();
  ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

FatalSignalsHeld::~FatalSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace base
