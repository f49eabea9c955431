/*
 * Turns JSON rows into a padded text table printed through terminal::UI. AddRow reads each chosen
 * field of a row and turns its value into cell text. Strings stay as they are, numbers go through
 * base::FormatFloat, nested objects become "name: value " pairs, lists are bracketed and
 * space-separated, and anything else is compact JSON. AddRow also widens that field's column.
 * Print writes a bold header made from the field names, then every stored row padded to those
 * widths. Widths grow only in AddRow, so every row must be added before Print.
 */
#include "clitable/result_table.h"

#include <unicase.h>
#include <unictype.h>
#include <unistr.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <vector>

#include "base/format.h"
#include "i18n/translate.h"
#include "terminal/color.h"
#include "terminal/ui.h"
#include "terminal/width.h"

namespace clitable {
namespace {

using nlohmann::json;

// Compact dump whose replace handler turns invalid UTF-8 into U+FFFD instead of throwing.
std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Compact JSON that survives texts holding invalid UTF-8. Written without
// recursion: an answer may nest deeper than the stack reaches.
std::string Compact(const json& value) {
  struct Frame {
    const json* node;
    json::const_iterator next;
  };
  std::string out;
  std::vector<Frame> open;
  auto start = [&](const json& v) {
    if (!v.is_structured()) {
      out += Dump(v);
      return;
    }
    out += v.is_object() ? '{' : '[';
    open.push_back({&v, v.cbegin()});
  };
  start(value);
  while (!open.empty()) {
    Frame& top = open.back();
    if (top.next == top.node->cend()) {
      out += top.node->is_object() ? '}' : ']';
      open.pop_back();
      continue;
    }
    if (top.next != top.node->cbegin()) out += ',';
    if (top.node->is_object()) {
      out += Dump(top.next.key());
      out += ':';
    }
    // Traced for {"a":[1,2]}: "{" opens a frame, the key gives "a":, "[" opens a second frame,
    // then 1, ",2", "]" and "}" close both.
    const json& child = *top.next++;
    start(child);  // may grow `open`; `top` is not used afterwards
  }
  return out;
}

std::string Fixed3(double number) {
  char buf[400];  // the longest double in "%.3f" takes 315 bytes
  std::snprintf(buf, sizeof buf, "%.3f", number);
  return buf;
}

// A nested object: "name: value " per entry, in the object's (sorted) order.
std::string ObjectText(const json& object) {
  std::string out;
  // Numbers take three decimals here, unlike top-level cells: {"b":2,"a":"x"} gives "a: x b: 2.000
  // ", trailing space included.
  for (const auto& [name, value] : object.items()) {
    out += name;
    out += ": ";
    if (value.is_number()) {
      out += Fixed3(value.get<double>());
    } else if (value.is_string()) {
      out += value.get_ref<const std::string&>();
    } else {
      out += Compact(value);
    }
    out += ' ';
  }
  return out;
}

// The letter after a separator starts a word of the heading.
bool IsSeparator(ucs4_t uc) {
  // In ASCII, every character but letters, digits and underscore separates words; beyond ASCII
  // only Unicode white space does.
  if (uc < 0x80) {
    bool alnum = (uc >= 'a' && uc <= 'z') || (uc >= 'A' && uc <= 'Z') || (uc >= '0' && uc <= '9');
    return !alnum && uc != '_';
  }
  return uc_is_property_white_space(uc);
}

// Title-cases the first character of each word: "max-rate" becomes "Max-Rate", while "pool_size"
// stays "Pool_size" because underscore joins words; getHead later turns the underscore into a
// space.
std::string Heading(const std::string& name) {
  if (name == "lifetime") return "Lifetime(s)";
  std::string out;
  out.reserve(name.size());
  bool wordStart = true;
  for (size_t pos = 0; pos < name.size();) {
    ucs4_t uc = 0;
    int n = u8_mbtoucr(&uc, reinterpret_cast<const uint8_t*>(name.data() + pos), name.size() - pos);
    if (n <= 0) {  // an invalid byte stays as it is
      out += name[pos++];
      wordStart = false;
      continue;
    }
    if (wordStart) {
      uint8_t buf[6];
      // When the title-case character cannot be encoded, the original bytes are kept; a character
      // after an invalid byte is never capitalised.
      int len = u8_uctomb(buf, uc_totitle(uc), sizeof buf);
      if (len > 0) {
        out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
      } else {
        out.append(name, pos, static_cast<size_t>(n));
      }
    } else {
      out.append(name, pos, static_cast<size_t>(n));
    }
    wordStart = IsSeparator(uc);
    pos += static_cast<size_t>(n);
  }
  return out;
}

// The text of anything but a list.
std::string ValueText(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "";
    case json::value_t::string:
      return value.get<std::string>();
    case json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return base::FormatFloat(value.get<double>());
    case json::value_t::object:
      return ObjectText(value);
    default:
      // Reached by arrays and the other kinds not listed above, written as compact JSON.
      return Compact(value);
  }
}

}  // namespace

// Lists inside lists are walked without recursion, whatever their depth.
std::string CellText(const json& value) {
  // Traced for ["a",["b","c"],[]]: "[a", " [b", " c", "]", " [", "]", "]" gives "[a [b c] []]"; a
  // null element leaves an empty slot, so ["a",null] gives "[a ]".
  if (!value.is_array()) return ValueText(value);
  struct Frame {
    const json* list;
    size_t next;
  };
  std::string out = "[";
  std::vector<Frame> open{{&value, 0}};
  while (!open.empty()) {
    Frame& top = open.back();
    if (top.next == top.list->size()) {
      out += ']';
      open.pop_back();
      continue;
    }
    if (top.next > 0) out += ' ';
    const json& element = (*top.list)[top.next++];
    if (element.is_array()) {
      out += '[';
      open.push_back({&element, 0});  // `top` is not used afterwards
    } else {
      out += ValueText(element);
    }
  }
  return out;
}

Table::Table(std::vector<std::string> fields) : Fields(std::move(fields)) {}

void Table::AddRow(const json& row) {
  std::map<std::string, std::string> cells;
  for (const auto& name : Fields) {
    std::string text;
    if (row.is_object()) {
      auto it = row.find(name);
      if (it != row.end()) text = CellText(*it);
    }
    // Width is the wider of the cell and the field name, plus two; for field "id" and cell "abcd"
    // it is 6, and the column keeps the largest seen.
    int width = std::max(terminal::DisplayWidth(text), terminal::DisplayWidth(name)) + 2;
    int& size = fieldSizes[name];
    size = std::max(size, width);
    cells[name] = std::move(text);
  }
  // A row that is not an object, or lacks every field, still adds a row of empty cells; only a
  // table with no fields stores nothing.
  if (!cells.empty()) Rows.push_back(std::move(cells));
}

std::string Table::fieldString(const std::string& name, const std::string& value) const {
  auto it = fieldSizes.find(name);
  int size = it == fieldSizes.end() ? 0 : it->second;
  // Pads the value and one space up to the column size: size 6 and "abcd" gives "abcd  "; a field
  // never measured gets just the one space.
  std::string cell = value + " ";
  int width = terminal::DisplayWidth(value) + 1;
  if (size > width) cell.append(static_cast<size_t>(size - width), ' ');
  return cell;
}

std::string Table::rowString(const std::map<std::string, std::string>& row) const {
  std::string line;
  for (const auto& name : Fields) {
    auto it = row.find(name);
    line += fieldString(name, it == row.end() ? std::string() : it->second);
  }
  return line;
}

std::string Table::getHead() const {
  std::string line = "\x1B[1m";
  for (const auto& name : Fields) line += fieldString(name, Heading(name));
  line += "\x1B[0m";
  // One byte for one byte, so the padding already computed still fits.
  std::replace(line.begin(), line.end(), '_', ' ');
  return line;
}

void Table::Print(terminal::UI& ui) const {
  if (Rows.empty()) {
    ui.Say("%s", {i18n::T("No resource were found.\n")});
    return;
  }
  if (!HideHead) {
    ui.Say("");
    ui.Say("%s", {terminal::HeaderColor(getHead())});
  }
  for (const auto& row : Rows) ui.Say("%s", {rowString(row)});
  ui.Say("");
}

}  // namespace clitable
