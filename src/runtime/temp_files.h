// Temporary files of this process, removed when a signal ends it (see
// base::OnFatalSignal), so an interrupted run leaves nothing behind in the
// host's directory or the temporary directory. Only the paths registered
// here are touched.
#pragma once

#include <optional>
#include <string>

namespace runtime {

// Registers `path` for removal on a signal that ends the run until
// destroyed; the file itself is left alone when the object goes.
class TempFileGuard {
 public:
  explicit TempFileGuard(const std::string& path);
  ~TempFileGuard();
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

 private:
  int slot_;  // -1 when no slot was free or the path is too long
};

// mkostemp(name_template, O_CLOEXEC): a new file with mode 0600, its name
// written into `name_template`, registered in `guard` with the ending signals
// held back across both steps, so no signal can leave it unregistered.
// Returns the descriptor, or -1 with errno set. `between` runs between the
// two steps (tests hold the window open with it).
int CreateTempFile(std::string& name_template, std::optional<TempFileGuard>& guard,
                   void (*between)() = nullptr);

}  // namespace runtime
