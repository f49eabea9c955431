#include "runtime/os_error.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "runtime/files.h"

namespace runtime {

std::string SystemErrorText(int errnum) {
  std::string text = std::strerror(errnum);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

base::Error PathError(const std::string& op, const std::string& path, int errnum) {
  std::string message = op + " " + path + ": " + SystemErrorText(errnum);
  if (errnum == ENOENT) return base::Error::Wrap(std::move(message), ErrNotExist());
  return base::Error::New(std::move(message));
}

}  // namespace runtime
