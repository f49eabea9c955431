// Operating-system failures worded the way the host's own tools word them.
#pragma once

#include <string>

#include "base/error.h"

namespace runtime {

// The cause carried by every "no such file or directory" error.
base::Error ErrNotExist();
// "OP PATH: TEXT"; ENOENT errors keep ErrNotExist() as their cause.
base::Error PathError(const std::string& op, const std::string& path, int errnum);

}  // namespace runtime
