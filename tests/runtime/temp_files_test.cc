/*
 * Death tests for CreateTempFile and TempFileGuard. A child process creates a file in a directory
 * under the fixture's root and then dies by a signal. The parent then lists what is left in that
 * directory. A file must be gone if it was registered at the time of death, or if the signal came
 * before registration finished. A file whose guard had already ended must stay.
 */
#include "runtime/temp_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>

#include "fixture.h"

namespace runtime {
namespace {

using runtime_test::Entries;
using runtime_test::HomeTest;
using runtime_test::WriteFile;

using TempFilesDeathTest = HomeTest;

// The hook lambda captures nothing, so it reads the signal to raise from here. The parent sets it
// before EXPECT_EXIT forks, and the child inherits the value.
int signal_in_window = 0;

TEST_F(TempFilesDeathTest, ASignalBetweenCreatingAndRegisteringLeavesNoFile) {
  const std::string dir = Root() + "/tmp";
  // A file from another run that must survive each death: cleanup removes only this process's own
  // file.
  WriteFile(dir + "/other", "another run's file");
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1}) {
    SCOPED_TRACE(sig);
    signal_in_window = sig;
    // The child turns off core dumps because SIGQUIT's default action writes one. An exit code of
    // 2 or 0 would mean the signal did not kill the child, and KilledBySignal would fail.
    EXPECT_EXIT(
        {
          struct rlimit no_core {};
          ::setrlimit(RLIMIT_CORE, &no_core);
          std::string name = dir + "/t-XXXXXX";
          std::optional<TempFileGuard> guard;
          // The signal arrives in the window: after the file exists, before it is registered.
          int fd = CreateTempFile(name, guard, [] { ::raise(signal_in_window); });
          ::_exit(fd < 0 ? 2 : 0);
        },
        ::testing::KilledBySignal(sig), "");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"other"});
  }
}

TEST_F(TempFilesDeathTest, OnlyRegisteredFilesAreRemoved) {
  const std::string dir = Root() + "/tmp";
  WriteFile(dir + "/done", "");
  // The guard over "done" ends at once, so it is no longer registered. The live file stays
  // registered until SIGHUP, and the child still dies by that signal.
  EXPECT_EXIT(
      {
        { TempFileGuard finished(dir + "/done"); }
        std::string name = dir + "/live-XXXXXX";
        std::optional<TempFileGuard> guard;
        if (CreateTempFile(name, guard) < 0) ::_exit(2);
        ::raise(SIGHUP);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGHUP), "");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"done"});
}

}  // namespace
}  // namespace runtime
