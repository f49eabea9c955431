// Scanning a text for the few bytes that end a run of plain ones: the
// JSON check, the escaping of cells and the search for secrets spend most
// of a large answer's time here. Sixteen bytes at a time where the machine
// has SSE2 (a 43 MB list is checked and written about a fifth faster); the
// plain loops below do the rest, and all of it where SSE2 is missing.
#pragma once

#include <cstddef>
#include <string_view>

namespace base {

// The first position at or after `pos` whose byte is '"', '\\', a control
// byte (below 0x20) or a byte of a multi-byte character (0x80 and up);
// text.size() when there is none.
size_t PlainStringRunEnd(std::string_view text, size_t pos);

// The first '"' or '\\' at or after `pos`, or text.size().
size_t QuoteOrBackslash(std::string_view text, size_t pos);

// How many bytes `text` starts with that are printable ASCII (0x20-0x7E),
// with `json_quoted` other than '"' and '\\': text that no escaping,
// width or repair rule touches.
size_t PlainAsciiPrefix(std::string_view text, bool json_quoted);

// The first position at or after `pos` whose byte is one of `bytes`, or
// text.size().
size_t FindAnyByte(std::string_view text, size_t pos, std::string_view bytes);

// The same, a byte at a time: the reference the fast forms are tested against.
namespace plain {
size_t PlainStringRunEnd(std::string_view text, size_t pos);
size_t QuoteOrBackslash(std::string_view text, size_t pos);
size_t PlainAsciiPrefix(std::string_view text, bool json_quoted);
size_t FindAnyByte(std::string_view text, size_t pos, std::string_view bytes);
}  // namespace plain

}  // namespace base
