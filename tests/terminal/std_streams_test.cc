#include "terminal/std_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

namespace terminal {
namespace {

// Runs `body` in a child whose standard output and error are `out_path`
// (or one pipe, for nullptr) and returns what the pipe got, after what
// `body` wrote to descriptor 3.
std::string InChild(const char* out_path, const std::function<void()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    const int out = out_path ? ::open(out_path, O_WRONLY) : pipe_fds[1];
    ::dup2(out, 1);
    ::dup2(pipe_fds[1], 2);
    ::dup2(pipe_fds[1], 3);
    body();
    std::fflush(stderr);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return got;
}

void Report(const std::string& text) {
  if (::write(3, text.data(), text.size()) < 0) ::_exit(1);
}

// The streams share stdio's buffers, so their output and printf's keep
// their order, and standard error shows after what standard output held.
TEST(StdStreamsTest, WritesKeepTheirOrderAcrossStreamsAndStdio) {
  EXPECT_EQ(InChild(nullptr,
                    [] {
                      std::printf("1");
                      Stdout() << "2";
                      std::fputs("3", stdout);
                      Stderr() << "4";
                      Stdout() << "5" << std::flush;
                      Report(FlushStdout());
                    }),
            "12345");
}

// Output that could not be written turns into the reason, once flushed.
TEST(StdStreamsTest, FlushReportsAWriteThatFailed) {
  EXPECT_EQ(InChild("/dev/null",
                    [] {
                      Stdout() << "kept";
                      Report("[" + FlushStdout() + "]");
                    }),
            "[]");
  EXPECT_EQ(InChild("/dev/full",
                    [] {
                      Stdout() << std::string(100000, 'x');
                      Report("[" + FlushStdout() + "]");
                    }),
            "[write error: No space left on device]");
}

}  // namespace
}  // namespace terminal
