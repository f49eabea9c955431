#include "base/fatal_signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace base {
namespace {

// Cleanups can only leave a trace on standard error: the process ends.
// A short write only makes the expected text fail to match.
void Say(const char* text, size_t size) {
  if (::write(2, text, size) < 0) return;
}
void First() { Say("first\n", 6); }
void Second() { Say("second\n", 7); }

void NoCoreFile() {
  struct rlimit none {};
  ::setrlimit(RLIMIT_CORE, &none);
}

TEST(FatalSignalsDeathTest, EachSignalRunsTheCleanupsOnceThenEndsTheProcessByItself) {
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(
        {
          NoCoreFile();
          OnFatalSignal(First);
          OnFatalSignal(Second);
          OnFatalSignal(First);
          ::raise(sig);
          ::_exit(0);
        },
        ::testing::KilledBySignal(sig), "^first\nsecond\n$");
  }
}

void Own(int) { Say("own\n", 4); }

// A signal the user ignores, or one with a handler already (a fuzzing
// harness's alarm), keeps what it had: no cleanup runs, the process goes on.
TEST(FatalSignalsDeathTest, AnIgnoredOrHandledSignalKeepsWhatItHad) {
  struct Case {
    const char* name;
    int signal;
    void (*disposition)(int);
    const char* output;
  };
  const Case cases[] = {
      {"ignored", SIGHUP, SIG_IGN, "^$"},
      {"handled", SIGALRM, Own, "^own\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          ::signal(c.signal, c.disposition);
          OnFatalSignal(First);
          ::raise(c.signal);
          ::_exit(3);
        },
        ::testing::ExitedWithCode(3), c.output);
  }
}

TEST(FatalSignalsDeathTest, AHeldSignalIsHandledWhenReleased) {
  EXPECT_EXIT(
      {
        OnFatalSignal(First);
        {
          FatalSignalsHeld held;
          ::raise(SIGTERM);
          Say("held\n", 5);
        }
        Say("after\n", 6);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "^held\nfirst\n$");
}

}  // namespace
}  // namespace base
