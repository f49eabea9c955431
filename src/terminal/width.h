// Display width of text in terminal columns.
#pragma once

#include <string_view>

namespace terminal {

// Start-up: ambiguous East Asian characters count two columns when the first
// non-empty of LC_ALL, LC_CTYPE, LANG (as main read them) names the language
// ja, zh or ko.
void InitWidth(std::string_view lc_all, std::string_view lc_ctype, std::string_view lang);
bool AmbiguousIsWide();

// Terminal columns of UTF-8 text: wide and full-width 2, combining marks and
// NUL 0, others 1; invalid bytes count 1 each.
int DisplayWidth(std::string_view text);
// Unicode code points of the text (invalid bytes count 1 each).
int CharCount(std::string_view text);

// The columns a table on standard output may take: `columns_setting` (the
// value of COLUMNS) when it is a whole number above zero, else the width of
// the terminal standard output is, else 0 (no terminal: nothing to fit).
int OutputColumns(std::string_view columns_setting);

}  // namespace terminal
