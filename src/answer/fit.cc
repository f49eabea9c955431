#include "answer/fit.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>

#include "answer/table.h"
#include "base/scan.h"
#include "base/strings.h"
#include "terminal/color.h"
#include "terminal/width.h"

namespace answer {
namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The bytes of the escape EscapeControls wrote at `pos`, or 0.
size_t EscapeAt(std::string_view text, size_t pos) {
  if (text[pos] != '\\' || pos + 1 >= text.size()) return 0;
  size_t digits = 0;
  switch (text[pos + 1]) {
    case 'n':
    case 't':
      return 2;
    case 'x':
      digits = 2;
      break;
    case 'u':
      digits = 4;
      break;
    case 'U':
      digits = 8;
      break;
    default:
      return 0;
  }
  if (pos + 2 + digits > text.size()) return 0;
  for (size_t i = 0; i < digits; ++i) {
    if (!IsHex(text[pos + 2 + i])) return 0;
  }
  return 2 + digits;
}

// Where the piece at `pos` ends: an escape, or a character with the
// characters of no width after it (combining marks).
size_t PieceAt(std::string_view text, size_t pos) {
  if (const size_t escape = EscapeAt(text, pos)) return pos + escape;
  size_t end = pos + std::max<size_t>(1, base::DecodeUtf8(text, pos));
  while (end < text.size() && text[end] != '\\' && static_cast<unsigned char>(text[end]) >= 0x80) {
    const size_t n = base::DecodeUtf8(text, end);
    if (n == 0 || terminal::DisplayWidth(text.substr(end, n)) != 0) break;
    end += n;
  }
  return end;
}

int Width(std::string_view text) { return terminal::DisplayWidth(text); }

// Whether the byte at `pos` is a piece of its own one column wide, the
// common case: printable ASCII that starts no escape and takes no mark.
bool OneColumnPiece(std::string_view text, size_t pos) {
  const auto c = static_cast<unsigned char>(text[pos]);
  return c >= 0x20 && c < 0x7F && c != '\\' &&
         (pos + 1 == text.size() || static_cast<unsigned char>(text[pos + 1]) < 0x80);
}

// The width of the piece text[pos, end): a printable ASCII byte, the common
// case, takes one column.
int PieceWidth(std::string_view text, size_t pos, size_t end) {
  if (end == pos + 1 && static_cast<unsigned char>(text[pos]) < 0x80) return 1;
  return Width(text.substr(pos, end - pos));
}

// The cell escaped in place, as the table escapes it; its width in columns.
int Escaped(std::string& cell) {
  if (base::PlainAsciiPrefix(cell, false) == cell.size()) return static_cast<int>(cell.size());
  cell = base::EscapeControls(cell, true);
  return Width(cell);
}

}  // namespace

int WidestPiece(std::string_view escaped) {
  int widest = 0;
  for (size_t pos = 0; pos < escaped.size();) {
    if (OneColumnPiece(escaped, pos)) {
      widest = std::max(widest, 1);
      ++pos;
      continue;
    }
    const size_t end = PieceAt(escaped, pos);
    widest = std::max(widest, PieceWidth(escaped, pos, end));
    pos = end;
  }
  return widest;
}

int WidestWord(std::string_view escaped) {
  int widest = 0;
  int word = 0;
  for (size_t pos = 0; pos < escaped.size();) {
    if (OneColumnPiece(escaped, pos)) {
      word = escaped[pos] == ' ' ? 0 : word + 1;
      widest = std::max(widest, word);
      ++pos;
      continue;
    }
    const size_t end = PieceAt(escaped, pos);
    word = escaped[pos] == ' ' ? 0 : word + PieceWidth(escaped, pos, end);
    widest = std::max(widest, word);
    pos = end;
  }
  return widest;
}

LineWrapper::LineWrapper(std::string_view escaped, int width) : text_(escaped), width_(width) {
  // Most cells are plain text that fits.
  whole_ = escaped.size() <= static_cast<size_t>(std::max(width, 0)) &&
           base::PlainAsciiPrefix(escaped, false) == escaped.size();
}

bool LineWrapper::Next(std::string_view& line) {
  if (done_) return false;
  if (whole_) {
    done_ = true;
    line = text_;
    return true;
  }
  // The line being made: text_[start, end), `used` columns.
  size_t start = pos_;
  size_t end = pos_;
  int used = 0;
  auto emit = [&](size_t to) {
    line = text_.substr(start, to - start);
    emitted_ = true;
    return true;
  };
  while (pos_ < text_.size()) {
    size_t at = pos_;
    while (at < text_.size() && text_[at] == ' ') ++at;
    const int blanks = static_cast<int>(at - pos_);
    // The word after the blanks, as far as the next blank.
    const size_t word_at = at;
    int word = 0;
    while (at < text_.size() && text_[at] != ' ') {
      if (OneColumnPiece(text_, at)) {
        ++word;
        ++at;
        continue;
      }
      const size_t next = PieceAt(text_, at);
      word += PieceWidth(text_, at, next);
      at = next;
    }
    if (used + blanks + word <= width_) {
      end = pos_ = at;
      used += blanks + word;
      continue;
    }
    // The blanks where the line breaks are left out.
    if (end > start) {
      pos_ = word_at;
      return emit(end);
    }
    start = word_at;
    if (word <= width_ || word_at == at) {
      end = pos_ = at;
      used = word;
      continue;
    }
    // A word wider than the column: as many pieces on each line as fit.
    used = 0;
    for (size_t piece_at = word_at; piece_at < at;) {
      const size_t next = PieceAt(text_, piece_at);
      const int piece = PieceWidth(text_, piece_at, next);
      if (used > 0 && used + piece > width_) {
        pos_ = piece_at;
        return emit(piece_at);
      }
      used += piece;
      piece_at = next;
    }
    end = pos_ = at;
  }
  done_ = true;
  // An empty cell is one empty line.
  if (end > start || !emitted_) return emit(end);
  return false;
}

std::vector<std::string_view> WrapCell(std::string_view escaped, int width) {
  std::vector<std::string_view> lines;
  LineWrapper wrapper(escaped, width);
  for (std::string_view line; wrapper.Next(line);) lines.push_back(line);
  return lines;
}

std::vector<int> FitWidths(std::span<const int> natural, std::span<const int> least, int total) {
  const size_t n = natural.size();
  auto line_width = [&](int cap) {
    long long sum = 0;
    for (size_t i = 0; i < n; ++i) sum += std::max(least[i], std::min(natural[i], cap)) + 2;
    return sum;
  };
  const int widest = n == 0 ? 0 : *std::max_element(natural.begin(), natural.end());
  if (line_width(widest) <= total || line_width(0) > total) return {};
  // The largest cap on the widest columns that fits.
  int low = 0;
  int high = widest;
  while (low < high) {
    const int mid = low + (high - low + 1) / 2;
    if (line_width(mid) <= total) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  std::vector<int> widths(n);
  for (size_t i = 0; i < n; ++i) widths[i] = std::max(least[i], std::min(natural[i], low));
  // The columns left over go to the narrowed columns, from the left.
  long long left = total - line_width(low);
  for (size_t i = 0; i < n && left > 0; ++i) {
    if (widths[i] < natural[i]) {
      ++widths[i];
      --left;
    }
  }
  return widths;
}

namespace {

// The widths of texts in columns: the widest of them whole, their widest
// word and their widest piece.
struct Extent {
  int whole = 0;
  int word = 0;
  int piece = 0;

  void Add(std::string_view escaped) {
    whole = std::max(whole, Width(escaped));
    word = std::max(word, WidestWord(escaped));
    piece = std::max(piece, WidestPiece(escaped));
  }
  void Add(const Extent& other) {
    whole = std::max(whole, other.whole);
    word = std::max(word, other.word);
    piece = std::max(piece, other.piece);
  }
};

// The headings of a block, as the detail view's.
constexpr std::string_view kFieldHeading = "Field";
constexpr std::string_view kValueHeading = "Value";

// Passes on the lines made so far; called between lines.
using Flush = std::function<void(std::string& lines)>;

// The texts wrapped to their widths, side by side: each line of a text
// padded to its width and two columns more. With `flush`, the lines go out
// in blocks: a cell may take millions of them.
void AppendSideBySide(std::span<const std::string_view> texts, std::span<const int> widths, std::string& out,
                      const Flush& flush = nullptr) {
  std::vector<LineWrapper> wrappers;
  wrappers.reserve(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) wrappers.emplace_back(texts[i], widths[i]);
  for (;;) {
    const size_t line_at = out.size();
    bool more = false;
    for (size_t i = 0; i < texts.size(); ++i) {
      std::string_view text;
      more = wrappers[i].Next(text) || more;
      out += text;
      out.append(static_cast<size_t>(std::max(1, widths[i] + 2 - Width(text))), ' ');
    }
    if (!more) {
      out.resize(line_at);
      return;
    }
    out += '\n';
    if (flush && out.size() >= kBlockBytes) flush(out);
  }
}

// Header lines: bold even without colour, unless the conventions asked for
// plain text.
void AppendHead(std::span<const std::string_view> texts, std::span<const int> widths, std::string& out) {
  std::string lines;
  AppendSideBySide(texts, widths, lines);
  const bool bold = !terminal::PlainText();
  for (size_t from = 0; from < lines.size();) {
    const size_t to = lines.find('\n', from);
    const std::string_view line = std::string_view(lines).substr(from, to - from);
    out += terminal::HeaderColor(bold ? "\x1B[1m" + std::string(line) + "\x1B[0m" : line);
    out += '\n';
    from = to + 1;
  }
}

// The widths of a block's names and values within `total` columns: the
// names whole when the values' words then fit beside them, else wrapped at
// their blanks; false when not one column of values (nor a piece of its
// heading) fits beside them.
bool FitBlock(int names_whole, int names_word, int values_word, int value_head, int total, int& name_width,
              int& value_width) {
  auto room = [&](int names) { return total - names - 4; };
  name_width = room(names_whole) >= values_word ? names_whole : names_word;
  value_width = room(name_width);
  return value_width >= std::max(1, value_head);
}

}  // namespace

bool Table::PrintFitted(terminal::UI& ui, const Rows& rows) {
  const size_t n = fields_.size();
  if (n == 0 || (is_block && n != 2)) return false;
  std::vector<Extent> cells(n);
  size_t count = 0;
  try {
    rows([&](std::span<std::string> row) {
      Measure(row);  // escapes the cells in place
      for (size_t i = 0; i < n; ++i) cells[i].Add(row[i]);
      ++count;
    });
  } catch (const TooLarge&) {
    return false;  // Print tells why
  }
  if (count == 0) return false;
  size_t line_bytes = 0;
  std::vector<std::string> headings(n);
  std::vector<Extent> heads(n);
  std::vector<int> natural(n);
  // The least widths of a column, from the best to the last resort: its
  // cells whole (only its heading wraps), no word cut, and no word of a
  // cell cut, but a heading's word in two lines at most.
  std::vector<int> whole(n);
  std::vector<int> words(n);
  std::vector<int> cell_words(n);
  long long natural_line = 0;
  for (size_t i = 0; i < n; ++i) {
    line_bytes += field_bytes_[i] + static_cast<size_t>(field_sizes_[width_of_[i]]) + 1;
    headings[i] = base::EscapeControls(ColumnHeading(fields_[i]), true);
    if (!hide_head) heads[i].Add(headings[i]);
    natural[i] = std::max(field_sizes_[width_of_[i]] - 2, heads[i].whole);
    natural_line += natural[i] + 2;
    whole[i] = std::max(cells[i].whole, heads[i].word);
    words[i] = std::max(cells[i].word, heads[i].word);
    cell_words[i] = std::max({cells[i].word, heads[i].piece, (heads[i].word + 1) / 2});
  }
  if (line_bytes > kMaxLineBytes || natural_line <= fit_width) return false;
  std::vector<int> widths = FitWidths(natural, whole, fit_width);
  if (widths.empty()) widths = FitWidths(whole, words, fit_width);
  // A Field/Value table whose values cannot keep their words is a block.
  if (widths.empty() && !is_block) widths = FitWidths(whole, cell_words, fit_width);

  // Else the rows are shown as blocks of Field and Value, one line or more
  // for each column: a value whose word the Value column cannot hold goes on
  // the lines below its name, at the left, so that it keeps its words.
  const bool as_blocks = widths.empty() && !is_block;
  const bool as_block = widths.empty() && is_block;
  int name_width = 0;
  int value_width = 0;
  int line_width = 0;
  if (widths.empty()) {
    Extent names;
    Extent values;
    if (as_blocks) {
      for (size_t i = 0; i < n; ++i) {
        names.Add(headings[i]);
        values.Add(cells[i]);
      }
    } else {
      names = cells[0];
      values = cells[1];
    }
    Extent head_names;
    Extent head_values;
    if (!hide_head) {
      head_names.Add(as_blocks ? kFieldHeading : std::string_view(headings[0]));
      head_values.Add(as_blocks ? kValueHeading : std::string_view(headings[1]));
    }
    names.Add(head_names);
    if (!FitBlock(names.whole, names.word, values.word, head_values.piece, fit_width, name_width,
                  value_width)) {
      return false;
    }
    value_width = std::min(value_width, std::max(values.whole, head_values.whole));
    widths = {name_width, value_width};
  }
  line_width = std::accumulate(widths.begin(), widths.end(), 0) + 2 * static_cast<int>(widths.size());

  // One name and its value in a block.
  auto append_entry = [&](std::string_view name, std::string_view value, std::string& out,
                          const Flush& flush) {
    const int widest = WidestWord(value);
    if (widest <= value_width) {
      const std::string_view texts[] = {name, value};
      AppendSideBySide(texts, widths, out, flush);
      return;
    }
    const std::string_view texts[] = {name, {}};
    AppendSideBySide(texts, widths, out, flush);
    // A word wider than the whole line is the one a line may cut.
    const int indent = widest <= line_width - 2 ? 2 : 0;
    LineWrapper wrapper(value, line_width - indent);
    for (std::string_view line; wrapper.Next(line);) {
      out.append(static_cast<size_t>(indent), ' ');
      out += line;
      out.append(static_cast<size_t>(std::max(0, line_width - indent - Width(line))), ' ');
      out += '\n';
      if (out.size() >= kBlockBytes) flush(out);
    }
  };
  // The header of each block, as the detail view's.
  std::string block_head;
  if (!hide_head && as_blocks) {
    const std::string_view texts[] = {kFieldHeading, kValueHeading};
    AppendHead(texts, widths, block_head);
  }
  // What comes before the first row, and the lines of one row.
  std::string head;
  if (!hide_head && !as_blocks) {
    head += '\n';
    std::vector<std::string_view> texts(headings.begin(), headings.end());
    AppendHead(texts, widths, head);
  }
  auto append_row = [&](std::span<std::string> row, std::string& out, const Flush& flush) {
    for (std::string& cell : row.first(n)) Escaped(cell);
    if (as_block) {
      append_entry(row[0], row[1], out, flush);
    } else if (as_blocks) {
      out += '\n';
      out += block_head;
      for (size_t i = 0; i < n; ++i) append_entry(headings[i], row[i], out, flush);
    } else {
      std::vector<std::string_view> texts(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(n));
      AppendSideBySide(texts, widths, out, flush);
    }
  };

  // Counted before the first line, the lines made and dropped: a narrow
  // column may take many lines, and blocks repeat the names.
  size_t total = head.size();
  try {
    std::string lines;
    const Flush counted = [&](std::string& made) {
      total += made.size();
      made.clear();
    };
    rows([&](std::span<std::string> row) { append_row(row, lines, counted); });
    total += lines.size();
  } catch (const TooLarge&) {
    return false;
  }
  // Beyond the answer's bound the table is printed unfitted, or refused.
  if (total > kMaxFittedBytes || bytes_before + total > MaxTableBytes(answer_bytes)) return false;

  std::string lines = std::move(head);
  const Flush print = [&](std::string& made) {
    ui.SayLines(made);
    made.clear();
  };
  try {
    rows([&](std::span<std::string> row) { append_row(row, lines, print); });
  } catch (const TooLarge&) {
    // The rows were read whole twice: they do not change in between.
  }
  ui.SayLines(lines);
  if (blank_after) ui.Say("");
  return true;
}

}  // namespace answer
