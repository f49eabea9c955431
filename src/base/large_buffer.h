// Room for a large text reserved in one go, on huge pages where the kernel
// gives them: a 40 MB answer written page by page into fresh memory costs
// ten thousand page faults, which take longer than receiving it.
#pragma once

#include <cstddef>
#include <string>

namespace base {

// Reserves at least `capacity` bytes in `text` (its content kept) and asks
// for huge pages under a buffer of some megabytes. Callers that grow a text
// this way should at least double it each time, so no byte is copied more
// than twice in all.
void ReserveLarge(std::string& text, size_t capacity);

}  // namespace base
