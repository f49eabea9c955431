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

TEST(FatalSignalsDeathTest, AnIgnoredSignalStaysIgnored) {
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        OnFatalSignal(First);
        ::raise(SIGHUP);
        ::_exit(3);
      },
      ::testing::ExitedWithCode(3), "^$");
}

void Own(int) { Say("own\n", 4); }

TEST(FatalSignalsDeathTest, ASignalWithAHandlerKeepsIt) {
  EXPECT_EXIT(
      {
        ::signal(SIGALRM, Own);
        OnFatalSignal(First);
        ::raise(SIGALRM);
        ::_exit(3);
      },
      ::testing::ExitedWithCode(3), "^own\n$");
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
