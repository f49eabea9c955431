// A table narrowed to a width (CF_VPN_WIDTH): its widest columns made
// narrower and their cells wrapped inside them, so that every line fits a
// terminal; rows whose words the columns cannot hold become blocks of Field
// and Value. Only the layout changes: the same characters, in more lines.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace answer {

// The most bytes a fitted table may print; a larger one prints as it is.
inline constexpr size_t kMaxFittedBytes = size_t{256} << 20;

// The terminal columns of the widest piece of an escaped cell that no line
// may split: a character with the combining marks after it, or an escape
// (\x1b, \u202e, \U000e0001, \n, \t).
int WidestPiece(std::string_view escaped);
// The terminal columns of its widest word, a run of pieces without a blank.
int WidestWord(std::string_view escaped);

// The lines of an escaped cell wrapped to at most `width` columns: broken
// at blanks where the next word fits on a line, else between two pieces;
// the blanks where a line breaks are left out. A piece wider than `width`
// takes a line of its own. An empty cell is one empty line. The lines are
// views into `escaped`.
std::vector<std::string_view> WrapCell(std::string_view escaped, int width);

// Those lines one by one, so that a cell of many lines takes no list of them.
class LineWrapper {
 public:
  LineWrapper(std::string_view escaped, int width);
  // The next line; false after the last.
  bool Next(std::string_view& line);

 private:
  std::string_view text_;
  int width_;
  size_t pos_ = 0;  // where the next line starts, its blanks included
  bool whole_;      // plain text that fits: one line
  bool emitted_ = false;
  bool done_ = false;
};

// The text widths of columns whose texts take `natural` columns, narrowed
// so that a line, with the two columns after each text, takes at most
// `total`: the widest columns first, none below its `least`. Empty when the
// table fits as it is, or when even the least widths do not. A table tries
// least widths that keep its cells whole, then its words, then its cells'
// words with a heading's in two lines; else its rows are blocks.
std::vector<int> FitWidths(std::span<const int> natural, std::span<const int> least, int total);

}  // namespace answer
