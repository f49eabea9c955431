// Temporary files of this process, removed when SIGINT or SIGTERM ends it,
// so an interrupted run leaves nothing behind in the host's directory or
// the temporary directory. Only the paths registered here are touched.
#pragma once

#include <string>

namespace runtime {

// Registers `path` for removal on a fatal signal until destroyed; the
// file itself is left alone when the object goes.
class TempFileGuard {
 public:
  explicit TempFileGuard(const std::string& path);
  ~TempFileGuard();
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

 private:
  int slot_;  // -1 when no slot was free or the path is too long
};

}  // namespace runtime
