#include "answer/table.h"

#include <unicase.h>
#include <unictype.h>
#include <unistr.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "answer/key_members.h"
#include "base/format.h"
#include "base/scan.h"
#include "base/strings.h"
#include "i18n/translate.h"
#include "terminal/color.h"
#include "terminal/ui.h"
#include "terminal/width.h"

namespace answer {
namespace {

using nlohmann::json;

std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string Fixed3(double number) {
  char buf[400];  // the longest double in "%.3f" takes 315 bytes
  std::snprintf(buf, sizeof buf, "%.3f", number);
  return buf;
}

// The letter after a separator starts a word of the heading.
bool IsSeparator(ucs4_t uc) {
  if (uc < 0x80) {
    bool alnum = (uc >= 'a' && uc <= 'z') || (uc >= 'A' && uc <= 'Z') || (uc >= '0' && uc <= '9');
    return !alnum && uc != '_';
  }
  return uc_is_property_white_space(uc);
}

std::string Heading(const std::string& name) {
  if (name == "lifetime") return "Lifetime(s)";
  std::string out;
  out.reserve(name.size());
  bool word_start = true;
  for (size_t pos = 0; pos < name.size();) {
    char32_t code_point = 0;
    const size_t n = base::DecodeUtf8(name, pos, &code_point);
    const ucs4_t uc = code_point;
    if (n == 0) {  // an invalid byte stays as it is
      out += name[pos++];
      word_start = false;
      continue;
    }
    if (word_start) {
      uint8_t buf[6];
      int len = u8_uctomb(buf, uc_totitle(uc), sizeof buf);
      if (len > 0) {
        out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
      } else {
        out.append(name, pos, n);
      }
    } else {
      out.append(name, pos, n);
    }
    word_start = IsSeparator(uc);
    pos += n;
  }
  return out;
}

// The value nlohmann::json reads from a number token: an integer when it
// fits 64 bits (so "-0" is 0), else a double.
json NumberValue(std::string_view token) {
  std::string buf(token);
  if (token.find_first_of(".eE") == std::string_view::npos) {
    char* end = nullptr;
    errno = 0;
    if (token[0] == '-') {
      long long x = std::strtoll(buf.c_str(), &end, 10);
      if (errno == 0) return json(static_cast<std::int64_t>(x));
    } else {
      unsigned long long x = std::strtoull(buf.c_str(), &end, 10);
      if (errno == 0) return json(static_cast<std::uint64_t>(x));
    }
  }
  return json(std::strtod(buf.c_str(), nullptr));
}

double NumberAt(const JsonText& doc, size_t pos) { return NumberValue(doc.Token(pos)).get<double>(); }

// The shortest form of a number as a cell shows it. An integer of at most
// six digits reads as itself (but "-0" is 0): no conversion needed.
std::string ShortNumberText(std::string_view token) {
  const std::string_view digits = token.substr(token.starts_with('-') ? 1 : 0);
  if (!digits.empty() && digits.size() <= 6 && digits != "0" &&
      digits.find_first_not_of("0123456789") == std::string_view::npos) {
    return std::string(token);
  }
  return base::FormatFloat(NumberValue(token).get<double>());
}

using Member = JsonText::Member;

[[noreturn]] void RowTooLarge() {
  static_assert(kMaxRowBytes == size_t{80} << 20);
  throw TooLarge(i18n::T("The answer is too large to show: a row of the table would take more than 80 MiB."));
}

// `text`, or with the run's secrets masked when it holds one. Each string is
// masked on its own: a short secret is masked only where it stands whole,
// and in the cell it stands beside other text.
std::string_view Shown(std::string_view text, const base::Secrets* secrets, std::string& masked) {
  if (!secrets || !secrets->Within(text)) return text;
  masked = secrets->Mask(text);
  return masked;
}

// The text of the number `token` as shown: the mask when its value is a
// secret's, however either is spelt.
std::string_view ShownNumber(std::string_view token, std::string_view text, const base::Secrets* secrets,
                             std::string& masked) {
  if (secrets && secrets->NumberShowsSecret(token)) return base::kRedactionMask;
  return Shown(text, secrets, masked);
}

// Compact of the value at `pos`, without recursion; at most `limit` bytes.
void AppendCompact(const JsonText& doc, size_t pos, size_t limit, const base::Secrets* secrets,
                   std::string& out) {
  // Small frames: an answer may nest millions of levels deep.
  struct Frame {
    uint32_t begin;  // objects: their members in `members` from here
    uint32_t end;
    uint32_t index;  // objects: the next member
    uint32_t next;   // arrays: the next element, or UINT32_MAX at the end
    bool object;
    bool first;
  };
  constexpr uint32_t kNone = UINT32_MAX;
  auto position = [&](size_t at) { return at == JsonText::kNpos ? kNone : static_cast<uint32_t>(at); };
  std::string scratch, masked;
  std::vector<Member> members;
  std::vector<Frame> open;
  auto start = [&](size_t at) {
    switch (doc.KindAt(at)) {
      case JsonText::Kind::Object: {
        out += '{';
        auto sorted = doc.SortedMembers(at);
        // Members that hold a key never show, at any depth.
        std::erase_if(sorted, [&](const Member& m) { return IsKeyMember(doc.Decode(m.key, scratch)); });
        auto begin = static_cast<uint32_t>(members.size());
        members.insert(members.end(), sorted.begin(), sorted.end());
        open.push_back({begin, static_cast<uint32_t>(members.size()), begin, kNone, true, true});
        return;
      }
      case JsonText::Kind::Array:
        out += '[';
        open.push_back({0, 0, 0, position(doc.First(at)), false, true});
        return;
      case JsonText::Kind::String:
        out += Dump(json(Shown(doc.Decode(at, scratch), secrets, masked)));
        return;
      case JsonText::Kind::Number: {
        const std::string_view token = doc.Token(at);
        out += ShownNumber(token, Dump(NumberValue(token)), secrets, masked);
        return;
      }
      case JsonText::Kind::True:
        out += Shown("true", secrets, masked);
        return;
      case JsonText::Kind::False:
        out += Shown("false", secrets, masked);
        return;
      case JsonText::Kind::Null:
        out += Shown("null", secrets, masked);
        return;
    }
  };
  start(pos);
  while (!open.empty()) {
    if (out.size() > limit) RowTooLarge();
    Frame& top = open.back();
    size_t child;
    if (top.object) {
      if (top.index == top.end) {
        out += '}';
        members.resize(top.begin);
        open.pop_back();
        continue;
      }
      if (top.index > top.begin) out += ',';
      const Member m = members[top.index++];
      out += Dump(json(Shown(doc.Decode(m.key, scratch), secrets, masked)));
      out += ':';
      child = m.value;
    } else {
      if (top.next == kNone) {
        out += ']';
        open.pop_back();
        continue;
      }
      if (!top.first) out += ',';
      top.first = false;
      child = top.next;
      top.next = position(doc.Next(doc.End(child)));
    }
    start(child);  // may grow `open`; `top` is not used afterwards
  }
  if (out.size() > limit) RowTooLarge();
}

void AppendObjectText(const JsonText& doc, size_t pos, const std::string_view* without, size_t limit,
                      const base::Secrets* secrets, std::string& out) {
  std::string scratch, masked;
  for (const Member& m : doc.SortedMembers(pos)) {
    std::string_view name = doc.Decode(m.key, scratch);
    if ((without && name == *without) || IsKeyMember(name)) continue;
    out += Shown(name, secrets, masked);
    out += ": ";
    switch (doc.KindAt(m.value)) {
      case JsonText::Kind::Number:
        out += ShownNumber(doc.Token(m.value), Fixed3(NumberAt(doc, m.value)), secrets, masked);
        break;
      case JsonText::Kind::String:
        out += Shown(doc.Decode(m.value, scratch), secrets, masked);
        break;
      default:
        AppendCompact(doc, m.value, limit, secrets, out);
    }
    out += ' ';
    if (out.size() > limit) RowTooLarge();
  }
}

void AppendValueText(const JsonText& doc, size_t pos, const std::string_view* without, size_t limit,
                     const base::Secrets* secrets, std::string& out) {
  std::string scratch, masked;
  switch (doc.KindAt(pos)) {
    case JsonText::Kind::Null:
      return;
    case JsonText::Kind::String:
      out += Shown(doc.Decode(pos, scratch), secrets, masked);
      return;
    case JsonText::Kind::True:
      out += Shown("true", secrets, masked);
      return;
    case JsonText::Kind::False:
      out += Shown("false", secrets, masked);
      return;
    case JsonText::Kind::Number:
      out += ShownNumber(doc.Token(pos), ShortNumberText(doc.Token(pos)), secrets, masked);
      return;
    case JsonText::Kind::Object:
      AppendObjectText(doc, pos, without, limit, secrets, out);
      return;
    case JsonText::Kind::Array:
      AppendCompact(doc, pos, limit, secrets, out);
      return;
  }
}

}  // namespace

std::string CellText(const JsonText& doc, size_t pos, size_t limit, const std::string_view* without,
                     const base::Secrets* secrets) {
  std::string out;
  if (doc.KindAt(pos) != JsonText::Kind::Array) {
    AppendValueText(doc, pos, without, limit, secrets, out);
    if (out.size() > limit) RowTooLarge();
    return out;
  }
  out += '[';
  struct Frame {
    size_t next;
    bool first;
  };
  std::vector<Frame> open{{doc.First(pos), true}};
  while (!open.empty()) {
    if (out.size() > limit) RowTooLarge();
    Frame& top = open.back();
    if (top.next == JsonText::kNpos) {
      out += ']';
      open.pop_back();
      continue;
    }
    if (!top.first) out += ' ';
    top.first = false;
    size_t element = top.next;
    top.next = doc.Next(doc.End(element));
    if (doc.KindAt(element) == JsonText::Kind::Array) {
      out += '[';
      open.push_back({doc.First(element), true});  // `top` is not used afterwards
    } else {
      AppendValueText(doc, element, nullptr, limit, secrets, out);
    }
  }
  if (out.size() > limit) RowTooLarge();
  return out;
}

namespace {

// Whether the text holds a byte that EscapeControls may rewrite: a control,
// or any byte of a character outside ASCII (C1 controls, invisible characters).
bool MayNeedEscape(std::string_view text) { return base::PlainAsciiPrefix(text, false) != text.size(); }

// Escapes the cell in place; returns its width in columns. Plain ASCII,
// the common case, is looked at once for both.
int EscapedCellWidth(std::string& text) {
  if (!MayNeedEscape(text)) return static_cast<int>(text.size());
  // Wide characters alone are not copied.
  if (base::FirstEscaped(text, true) != text.size()) text = base::EscapeControls(text, true);
  return terminal::DisplayWidth(text);
}

// Lines passed on through a UI in blocks: one write for many short lines,
// and a long cell or a wide column's blanks passed on as they come instead
// of being copied whole into a line.
class Blocks {
 public:
  explicit Blocks(terminal::UI& ui) : ui_(ui) {}
  void Append(std::string_view text) {
    if (text.size() >= kBlockBytes) {
      Flush();
      ui_.SayLines(text);
      return;
    }
    block_ += text;
    if (block_.size() >= kBlockBytes) Flush();
  }
  void Blanks(size_t count) {
    while (count > 0) {
      const size_t some = std::min(count, kBlockBytes);
      block_.append(some, ' ');
      count -= some;
      if (block_.size() >= kBlockBytes) Flush();
    }
  }
  void Flush() {
    ui_.SayLines(block_);
    block_.clear();
  }

 private:
  terminal::UI& ui_;
  std::string block_;
};

}  // namespace

Table::Table(std::vector<std::string> fields) : fields_(std::move(fields)) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    size_t first =
        static_cast<size_t>(std::find(fields_.begin(), fields_.end(), fields_[i]) - fields_.begin());
    width_of_.push_back(first);
    name_widths_.push_back(terminal::DisplayWidth(base::EscapeControls(fields_[i], true)));
  }
  field_sizes_.assign(fields_.size(), 0);
  field_bytes_.assign(fields_.size(), 0);
}

void Table::Measure(std::span<std::string> row) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    const int cell_width = EscapedCellWidth(row[i]);
    int width = std::max(cell_width, name_widths_[i]) + 2;
    int& size = field_sizes_[width_of_[i]];
    size = std::max(size, width);
    // Bytes beyond the columns they fill: wide characters, combining marks.
    size_t extra = row[i].size() - std::min(row[i].size(), static_cast<size_t>(cell_width));
    field_bytes_[i] = std::max(field_bytes_[i], extra);
  }
}

size_t Table::Padding(size_t field, int value_width) const {
  const int size = field_sizes_[width_of_[field]];
  return 1 + static_cast<size_t>(std::max(0, size - value_width - 1));
}

std::string Table::HeadingShown(size_t field) const {
  std::string heading = base::EscapeControls(Heading(fields_[field]), true);
  std::replace(heading.begin(), heading.end(), '_', ' ');
  return heading;
}

std::string Table::GetHead() const {
  // Bold even without colour, unless the conventions asked for plain text.
  const bool bold = !terminal::PlainText();
  std::string line = bold ? "\x1B[1m" : "";
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string heading = HeadingShown(i);
    line += heading;
    line.append(Padding(i, terminal::DisplayWidth(heading)), ' ');
  }
  if (bold) line += "\x1B[0m";
  return line;
}

void Table::PrintHead(terminal::UI& ui) const {
  if (hide_head) return;
  ui.Say("");
  // GetHead in its colour, passed on in pieces: a wide column's heading is
  // followed by as many blanks as its widest cell.
  const std::string around = terminal::HeaderColor("\n");
  const size_t mark = around.find('\n');
  const bool bold = !terminal::PlainText();
  Blocks out(ui);
  out.Append(std::string_view(around).substr(0, mark));
  if (bold) out.Append("\x1B[1m");
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string heading = HeadingShown(i);
    out.Append(heading);
    out.Blanks(Padding(i, terminal::DisplayWidth(heading)));
  }
  if (bold) out.Append("\x1B[0m");
  out.Append(std::string_view(around).substr(mark + 1));
  out.Append("\n");
  out.Flush();
}

base::Error Table::TooManyBytes() {
  return base::Error::New(
      i18n::T("The answer is too large to show: the table would take more than 16 times its size."));
}

base::Error Table::Print(terminal::UI& ui, const Rows& rows) {
  if (row_count > 0) {
    // Each line pads every cell to at least its heading and two blanks (the
    // header line is as long); a fitted row takes two blanks a column.
    size_t least = row_count * (2 * fields_.size() + 1);
    if (fit_width <= 0) {
      size_t line = 0;
      for (int width : name_widths_) line += static_cast<size_t>(width) + 3;
      least = (row_count + 1) * line;
    }
    if (bytes_before + least > MaxTableBytes(answer_bytes)) return TooManyBytes();
  }
  if (fit_width > 0 && PrintFitted(ui, rows)) return {};
  try {
    size_t count = 0;
    rows([&](std::span<std::string> row) {
      Measure(row);
      ++count;
    });
    if (count == 0) {
      ui.Say("%s", {i18n::T("No resource were found.\n")});
      return {};
    }
    // Checked before the first line: the widest cells may sit in different rows.
    size_t line_bytes = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
      line_bytes += field_bytes_[i] + static_cast<size_t>(field_sizes_[width_of_[i]]) + 1;
    }
    if (line_bytes > kMaxLineBytes) {
      static_assert(kMaxLineBytes == size_t{96} << 20);
      return base::Error::New(
          i18n::T("The answer is too large to show: a line of the table would take more than 96 MiB."));
    }
    // The header line is as long as a row.
    if (bytes_before + (count + 1) * line_bytes > MaxTableBytes(answer_bytes)) return TooManyBytes();
    PrintHead(ui);
    Blocks out(ui);
    rows([&](std::span<std::string> row) {
      for (size_t i = 0; i < fields_.size(); ++i) {
        const int width = EscapedCellWidth(row[i]);
        out.Append(row[i]);
        out.Blanks(Padding(i, width));
      }
      out.Append("\n");
    });
    out.Flush();
    if (blank_after) ui.Say("");
    return {};
  } catch (const TooLarge& e) {
    return base::Error::New(e.what());
  }
}

std::string ColumnHeading(std::string_view field) {
  std::string heading = Heading(std::string(field));
  std::replace(heading.begin(), heading.end(), '_', ' ');
  return heading;
}

}  // namespace answer
