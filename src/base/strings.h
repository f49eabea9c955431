// Small text helpers shared by every subsystem: ASCII case, white space,
// splitting, the environment and the wording of system errors.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

// ASCII letters only; every other byte stays as it is.
std::string Lower(std::string_view text);
std::string Upper(std::string_view text);
bool EqualFold(std::string_view a, std::string_view b);

// `text` without leading and trailing white space.
std::string TrimSpace(std::string_view text);

// The pieces between the separators; one piece for a text without one.
std::vector<std::string> Split(std::string_view text, char separator);

// The variable's value; "" when it is not set.
std::string Env(const char* name);

// strerror's text with its first letter in lower case, as the host's tools print it.
std::string SystemErrorText(int errnum);

// `text` with C0 controls and DEL as \x1b, and C1 controls (U+0080-U+009F)
// as \u009b, so that text from elsewhere cannot drive the terminal. With
// `escapeLineBreaks` newline and tab become \n and \t too (a table cell
// stays on one line); without, they stay. Invalid UTF-8 is left as it is.
std::string EscapeControls(std::string_view text, bool escape_line_breaks);

// True when `text` is well-formed UTF-8.
bool ValidUtf8(std::string_view text);

// A JSON library message without its "[json.exception.kind.id] " prefix.
std::string_view JsonErrorText(std::string_view what);

}  // namespace base
