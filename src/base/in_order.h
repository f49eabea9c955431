// Work cut into parts, made on two threads and passed on in the order of
// the parts: a large answer is written in about half the time, while what
// waits to be passed on stays one part long.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/large_buffer.h"

namespace base {

// Makes `out` for part `part` on thread `thread` (0, the caller's, or 1).
using MakePart = std::function<void(size_t part, size_t thread, LargeString& out)>;
using EmitPart = std::function<void(std::string_view out)>;

// Calls make for each part below `parts` (the even ones on the calling
// thread, the odd ones on a second thread, which takes no signals) and
// emit with each part's text, in the order of the parts, on the calling
// thread. With one processor, or no second thread to be had, all runs on
// the calling thread. An exception from make or emit ends the run after
// the parts before it were passed on, and is thrown again here.
void MakeInOrder(size_t parts, const MakePart& make, const EmitPart& emit);

}  // namespace base
