// What a signal that ends the run must still undo (a temporary file holding
// tokens, a terminal left without echo), done by one handler for all of them.
#pragma once

#include <csignal>

namespace base {

// Runs inside the signal handler: only async-signal-safe calls.
using SignalCleanup = void (*)();

// Adds `cleanup` to what runs before SIGHUP, SIGINT, SIGQUIT, SIGTERM,
// SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGXCPU or SIGXFSZ ends the
// process; the signal then takes its default action, so the exit status
// still names it. The handler is installed at the first call, for every
// signal of the set that still has its default action (one the user asked
// to ignore, or that has a handler already, is left alone). Adding one cleanup
// twice runs it once; false when there is no room left.
bool OnFatalSignal(SignalCleanup cleanup);

// Holds those signals back on this thread while it lives: a signal that
// arrives meanwhile is handled when it goes, so a step and its cleanup's
// registration happen for it together or not at all.
class FatalSignalsHeld {
 public:
  FatalSignalsHeld();
  ~FatalSignalsHeld();
  FatalSignalsHeld(const FatalSignalsHeld&) = delete;
  FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace base
