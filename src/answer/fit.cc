#include "answer/fit.h"

#include <algorithm>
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
    const size_t end = PieceAt(escaped, pos);
    word = escaped[pos] == ' ' ? 0 : word + PieceWidth(escaped, pos, end);
    widest = std::max(widest, word);
    pos = end;
  }
  return widest;
}

std::vector<std::string_view> WrapCell(std::string_view escaped, int width) {
  // Most cells are plain text that fits.
  if (escaped.size() <= static_cast<size_t>(std::max(width, 0)) &&
      base::PlainAsciiPrefix(escaped, false) == escaped.size()) {
    return {escaped};
  }
  std::vector<std::string_view> lines;
  // The line being made: escaped[start, end), `used` columns.
  size_t start = 0;
  size_t end = 0;
  int used = 0;
  auto push = [&] {
    if (end > start) lines.push_back(escaped.substr(start, end - start));
  };
  for (size_t pos = 0; pos < escaped.size();) {
    const size_t blanks_at = pos;
    while (pos < escaped.size() && escaped[pos] == ' ') ++pos;
    const int blanks = static_cast<int>(pos - blanks_at);
    // The word after the blanks, as far as the next blank.
    const size_t word_at = pos;
    int word = 0;
    while (pos < escaped.size() && escaped[pos] != ' ') {
      const size_t next = PieceAt(escaped, pos);
      word += PieceWidth(escaped, pos, next);
      pos = next;
    }
    if (used + blanks + word <= width) {
      end = pos;
      used += blanks + word;
      continue;
    }
    // The blanks where the line breaks are left out.
    push();
    if (word <= width || word_at == pos) {
      start = word_at;
      end = pos;
      used = word;
      continue;
    }
    // A word wider than the column: as many pieces on each line as fit.
    start = end = word_at;
    used = 0;
    for (size_t at = word_at; at < pos;) {
      const size_t next = PieceAt(escaped, at);
      const int piece = PieceWidth(escaped, at, next);
      if (used > 0 && used + piece > width) {
        push();
        start = at;
        used = 0;
      }
      end = next;
      used += piece;
      at = next;
    }
  }
  push();
  if (lines.empty()) lines.emplace_back(escaped.substr(0, 0));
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

bool Table::PrintFitted(terminal::UI& ui, const Rows& rows) {
  const size_t n = fields_.size();
  // The least widths of a column, from the best to the last resort: its
  // cells whole (only its heading wraps), no word cut, no piece cut.
  std::vector<int> whole(n, 0);
  std::vector<int> words(n, 0);
  std::vector<int> least(n, 0);
  std::vector<std::string> headings(n);
  size_t count = 0;
  try {
    rows([&](std::span<std::string> row) {
      Measure(row);  // escapes the cells in place
      for (size_t i = 0; i < n; ++i) {
        whole[i] = std::max(whole[i], Width(row[i]));
        words[i] = std::max(words[i], WidestWord(row[i]));
        least[i] = std::max(least[i], WidestPiece(row[i]));
      }
      ++count;
    });
  } catch (const TooLarge&) {
    return false;  // Print tells why
  }
  if (count == 0) return false;
  size_t line_bytes = 0;
  std::vector<int> natural(n);
  for (size_t i = 0; i < n; ++i) {
    line_bytes += field_bytes_[i] + static_cast<size_t>(field_sizes_[width_of_[i]]) + 1;
    headings[i] = base::EscapeControls(ColumnHeading(fields_[i]), true);
    if (!hide_head) {
      words[i] = std::max(words[i], WidestWord(headings[i]));
      whole[i] = std::max(whole[i], words[i]);
      least[i] = std::max(least[i], WidestPiece(headings[i]));
    }
    natural[i] = std::max(field_sizes_[width_of_[i]] - 2, hide_head ? 0 : Width(headings[i]));
  }
  if (line_bytes > kMaxLineBytes) return false;
  // Headings wrapped at their blanks cost no line of a row: when that is not
  // enough, the cells share what is left.
  std::vector<int> widths = FitWidths(natural, whole, fit_width);
  if (widths.empty()) widths = FitWidths(whole, words, fit_width);
  if (widths.empty()) widths = FitWidths(whole, least, fit_width);
  if (widths.empty()) return false;
  const int line_width = std::accumulate(widths.begin(), widths.end(), 0) + 2 * static_cast<int>(n);

  // The lines of one row, cells wrapped to their widths; `bytes` of them.
  std::vector<std::vector<std::string_view>> wrapped(n);
  auto wrap = [&](std::span<std::string> cells) {
    size_t bytes = 0;
    size_t lines = 1;
    for (size_t i = 0; i < n; ++i) {
      wrapped[i] = WrapCell(cells[i], widths[i]);
      lines = std::max(lines, wrapped[i].size());
      bytes += cells[i].size();
    }
    return bytes + lines * (static_cast<size_t>(line_width) + 1);
  };
  auto append_lines = [&](std::string& out) {
    size_t lines = 1;
    for (const auto& cell : wrapped) lines = std::max(lines, cell.size());
    for (size_t line = 0; line < lines; ++line) {
      for (size_t i = 0; i < n; ++i) {
        const std::string_view text = line < wrapped[i].size() ? wrapped[i][line] : std::string_view();
        out += text;
        out.append(static_cast<size_t>(std::max(1, widths[i] + 2 - Width(text))), ' ');
      }
      out += '\n';
    }
  };

  // Counted before the first line: a narrow column may take many lines.
  size_t total = 0;
  try {
    rows([&](std::span<std::string> row) {
      for (std::string& cell : row.first(n)) Escaped(cell);
      total += wrap(row);
    });
  } catch (const TooLarge&) {
    return false;
  }
  // Beyond the answer's bound the table is printed unfitted, or refused.
  if (total > kMaxFittedBytes || bytes_before + total > MaxTableBytes(answer_bytes)) return false;

  if (!hide_head) {
    ui.Say("");
    // Bold even without colour, unless the conventions asked for plain text.
    const bool bold = !terminal::PlainText();
    std::span<std::string> cells(headings);
    wrap(cells);
    std::string lines;
    append_lines(lines);
    for (size_t from = 0; from < lines.size();) {
      const size_t to = lines.find('\n', from);
      std::string line = lines.substr(from, to - from);
      if (bold) line = "\x1B[1m" + line + "\x1B[0m";
      ui.Say("%s", {terminal::HeaderColor(line)});
      from = to + 1;
    }
  }
  std::string block;
  try {
    rows([&](std::span<std::string> row) {
      for (std::string& cell : row.first(n)) Escaped(cell);
      wrap(row);
      append_lines(block);
      if (block.size() >= kBlockBytes) {
        ui.SayLines(block);
        block.clear();
      }
    });
  } catch (const TooLarge&) {
    // The rows were read whole twice: they do not change in between.
  }
  ui.SayLines(block);
  if (blank_after) ui.Say("");
  return true;
}

}  // namespace answer
