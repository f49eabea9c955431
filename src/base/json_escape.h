// The one reading of a JSON escape (\n, \u00e9, a surrogate pair as two
// \u escapes), shared by the check of a JSON text, its decoding and the
// search for secrets in it, so that none of them reads one differently.
#pragma once

#include <cstddef>
#include <string_view>

namespace base {

// The length of the escape whose backslash is at text[pos], with the
// character it stands for in `unit`: 2 for \" \\ \/ \b \f \n \r \t, 12 for
// a high and a low surrogate in two \u escapes, 6 for any other \uXXXX (a
// surrogate outside such a pair too, as the surrogate itself); 0 when no
// escape stands there (no backslash, nothing or another letter after it,
// fewer than four hex digits after \u), `unit` then left as it was.
size_t DecodeJsonEscape(std::string_view text, size_t pos, char32_t& unit);

}  // namespace base
