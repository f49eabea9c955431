/*
 * Builds file-operation errors reading "OP PATH: TEXT"; missing-file errors all carry one static
 * cause that Is() checks can match.
 */
#include "runtime/os_error.h"

#include <cerrno>

#include "base/strings.h"

namespace runtime {

base::Error ErrNotExist() {
  static const base::Error kErr = base::Error::New("file does not exist");
  return kErr;
}

base::Error PathError(const std::string& op, const std::string& path, int errnum) {
  std::string message = op + " " + path + ": " + base::SystemErrorText(errnum);
  if (errnum == ENOENT) return base::Error::Wrap(std::move(message), ErrNotExist());
  return base::Error::New(std::move(message));
}

}  // namespace runtime
