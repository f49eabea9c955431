#include "runtime/os_error.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "base/strings.h"
#include "runtime/files.h"

namespace runtime {

base::Error PathError(const std::string& op, const std::string& path, int errnum) {
  std::string message = op + " " + path + ": " + base::SystemErrorText(errnum);
  if (errnum == ENOENT) return base::Error::Wrap(std::move(message), ErrNotExist());
  return base::Error::New(std::move(message));
}

}  // namespace runtime
