// Operating-system failures worded the way the host's own tools word them.
#pragma once

#include <string>

#include "base/error.h"

namespace runtime {

// strerror's text with a lower-case first letter: "no such file or directory".
std::string SystemErrorText(int errnum);
// "OP PATH: TEXT"; ENOENT errors keep ErrNotExist() as their cause.
base::Error PathError(const std::string& op, const std::string& path, int errnum);

}  // namespace runtime
