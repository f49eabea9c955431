// Test helpers that redirect the process's standard streams for one scope.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/test_support.h"

namespace terminal_test {

using test_support::CaptureStdout;
using test_support::ReadFile;

// Points descriptor `fd` at `target` until destroyed.
class ScopedFd {
 public:
  ScopedFd(int fd, int target) : fd_(fd), saved_(dup(fd)) {
    std::fflush(nullptr);
    dup2(target, fd);
  }
  ~ScopedFd() {
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
  }

 private:
  int fd_;
  int saved_;
};

// A pseudo-terminal pair, for code that tests for a terminal.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
      slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  int master = -1;
  int slave = -1;
};

// A file in a fresh temporary directory, removed with it.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/terminal_test.XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace terminal_test
