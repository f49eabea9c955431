/*
 * Tests the trace loggers. NewLogger maps a setting to a null, standard-error or file logger.
 * NewFileLogger creates a file with mode 0600 or appends to an existing one. On failure it reports
 * the error and falls back to standard error. The process-wide logger starts as the null logger;
 * InitLogger, SetLogger and CloseLogger change it. CaptureStderr points descriptor 2 at a
 * temporary file so the tests can read what was written there.
 */
#include "trace/trace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "base/strings.h"
#include "terminal/redirect.h"
#include "terminal/scoped_env.h"

namespace trace {
namespace {

using terminal_test::ReadFile;
using terminal_test::ScopedFd;
using terminal_test::TempDir;

// The null logger is told apart by its dynamic type, since it writes nothing the test could read.
bool IsNull(const Printer& p) { return dynamic_cast<const NullLogger*>(&p) != nullptr; }

// Collects what is written to standard error during its scope.
class CaptureStderr {
 public:
  // The members are built in declaration order, so the directory exists before the file is opened,
  // and descriptor 2 is redirected last.
  CaptureStderr() : file_(dir_.Path() + "/stderr"), fd_(open(file_.c_str(), O_WRONLY | O_CREAT, 0600)) {
    redirect_.emplace(2, fd_);
  }
  ~CaptureStderr() { close(fd_); }
  // The redirect is undone before reading, so stdio is flushed and descriptor 2 is restored first.
  std::string Text() {
    redirect_.reset();
    return ReadFile(file_);
  }

 private:
  TempDir dir_;
  std::string file_;
  int fd_;
  std::optional<ScopedFd> redirect_;
};

TEST(NewLoggerTest, SettingPicksDestination) {
  TempDir dir;
  // Any letter case of "false", and the empty setting, give the null logger; any case of "true"
  // gives standard error; anything else is taken as a path.
  for (const char* setting : {"", "false", "FALSE", "False"})
    EXPECT_TRUE(IsNull(*NewLogger(setting))) << setting;
  for (const char* setting : {"true", "TRUE"}) {
    CaptureStderr err;
    auto logger = NewLogger(setting);
    EXPECT_FALSE(IsNull(*logger));
    logger->Print("entry");
    EXPECT_EQ(err.Text(), "entry\n") << setting;
  }
  // Only the comparison ignores case: the path keeps its capitals.
  std::string path = dir.Path() + "/Trace.LOG";
  auto file = NewLogger(path);
  file->Print("x");
  EXPECT_EQ(ReadFile(path), "x\n");
}

TEST(FileLoggerTest, CreatesThenAppendsAcrossLoggers) {
  TempDir dir;
  std::string path = dir.Path() + "/trace.log";
  {
    // A zero umask during creation shows that the 0600 mode comes from the logger, not from the
    // umask.
    mode_t mask = umask(0);
    auto logger = NewFileLogger(path);
    umask(mask);
    logger->Print("first");
    // Print adds a newline only when the text lacks one, so "already ended\n" and the Printf text
    // are written unchanged. Println always adds one, and Print("") writes a bare newline.
    logger->Print("already ended\n");
    logger->Printf("%s %d\n\n", {"REQUEST:", 7});
    // The first Close returns false and a second returns true. Writes in between go nowhere.
    EXPECT_FALSE(logger->Close());
    logger->Print("after close goes nowhere");
    EXPECT_TRUE(logger->Close());
  }
  {
    // A second logger on the same path appends after the first one's entries.
    auto logger = NewFileLogger(path);
    logger->Println("second");
    logger->Println("ends\n");
    logger->Print("");
    EXPECT_FALSE(logger->Close());
  }
  EXPECT_EQ(ReadFile(path), "first\nalready ended\nREQUEST: 7\n\nsecond\nends\n\n\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // even under an open umask
}

TEST(FileLoggerTest, AnExistingFileKeepsItsMode) {
  TempDir dir;
  std::string path = dir.Path() + "/trace.log";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchmod(fd, 0640), 0);
  close(fd);
  auto logger = NewFileLogger(path);
  logger->Print("entry");
  EXPECT_FALSE(logger->Close());
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mode is set only on creation: an existing 0640 file keeps its mode.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadFile(path), "entry\n");
}

TEST(FileLoggerTest, MissingDirectoryReportsAndUsesStderr) {
  TempDir dir;
  std::string path = dir.Path() + "/missing/trace.log";
  CaptureStderr err;
  auto logger = NewFileLogger(path);
  logger->Print("entry");
  // The error is worded like PathError's, "open <path>: no such file or directory", followed by a
  // blank line; the entries then go to standard error.
  EXPECT_EQ(err.Text(), "An error occurred when creating log file '" + path + "':\nopen " + path +
                            ": no such file or directory\n\nentry\n");
  // The logger does not create the missing directory.
  EXPECT_EQ(access((dir.Path() + "/missing").c_str(), F_OK), -1);
}

TEST(LoggerTest, StartsNullAndFollowsTheEnvironment) {
  TempDir dir;
  std::string path = dir.Path() + "/t.log";
  {
    InitLogger("");
    EXPECT_TRUE(IsNull(Logger()));
    CloseLogger();  // nothing to close
  }
  {
    InitLogger(path);
    Logger().Printf("%s\n", {"50%"});
    CloseLogger();
    // After CloseLogger, this entry does not reach the file, which holds only "50%\n".
    Logger().Print("closed");
  }
  EXPECT_EQ(ReadFile(path), "50%\n");
  // Passing nullptr installs the null logger again, as at start-up.
  SetLogger(nullptr);
  EXPECT_TRUE(IsNull(Logger()));
}

}  // namespace
}  // namespace trace
