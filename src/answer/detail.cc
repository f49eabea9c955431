#include "answer/detail.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "answer/json_text.h"
#include "answer/json_write.h"
#include "answer/key_members.h"
#include "answer/table.h"
#include "i18n/translate.h"

namespace answer {
namespace {

// The members a lifetime is made of: "3600 seconds".
constexpr std::string_view kValueMember = "value";
constexpr std::string_view kUnitsMember = "units";

[[noreturn]] void RowTooLarge() {
  static_assert(kMaxRowBytes == size_t{80} << 20);
  throw TooLarge(i18n::T("The answer is too large to show: a row of the table would take more than 80 MiB."));
}

// The value at `pos` as compact JSON, as the JSON form writes it.
std::string Compact(const JsonText& doc, size_t pos, size_t limit, const base::Secrets* secrets) {
  std::string out;
  JsonWriter writer({.indent = false, .leave_out = IsKeyMember, .masked = secrets},
                    [&](std::string_view piece) {
                      out += piece;
                      if (out.size() > limit + 1) RowTooLarge();
                    });
  writer.Value(doc, pos);
  writer.Finish();
  out.pop_back();  // the document's newline
  return out;
}

// Whether the object at `pos` holds "value" and "units" alone, a number or
// a text and a text; their last values in `value` and `units`.
bool Quantity(const JsonText& doc, size_t pos, size_t& value, size_t& units) {
  value = units = JsonText::kNpos;
  std::string scratch;
  for (size_t key = doc.First(pos); key != JsonText::kNpos;) {
    const size_t at = doc.ValueOf(key);
    const std::string_view name = doc.Decode(key, scratch);
    if (name == kValueMember) {
      value = at;
    } else if (name == kUnitsMember) {
      units = at;
    } else {
      return false;
    }
    key = doc.Next(doc.End(at));
  }
  if (value == JsonText::kNpos || units == JsonText::kNpos) return false;
  const JsonText::Kind kind = doc.KindAt(value);
  return doc.KindAt(units) == JsonText::Kind::String &&
         (kind == JsonText::Kind::Number || kind == JsonText::Kind::String);
}

std::string Masked(std::string_view text, const base::Secrets* secrets) {
  return secrets && secrets->Within(text) ? secrets->Mask(text) : std::string(text);
}

// One row of a block: the member's name, and its value or npos.
struct Row {
  size_t key;  // npos for a chosen member the object lacks
  std::string_view chosen;
  size_t value;
};

class DetailPrinter {
 public:
  DetailPrinter(terminal::UI& ui, const JsonText& doc, std::span<const Column> chosen,
                const base::Secrets& secrets, int fit_width)
      : ui_(ui),
        doc_(doc),
        chosen_(chosen),
        secrets_(secrets.Empty() ? nullptr : &secrets),
        fit_width_(fit_width) {}

  // Whether the object at `pos` has a member to show.
  bool Shows(size_t pos) {
    for (size_t key = doc_.First(pos); key != JsonText::kNpos;) {
      const size_t value = doc_.ValueOf(key);
      if (!IsKeyMember(doc_.Decode(key, scratch_))) return true;
      key = doc_.Next(doc_.End(value));
    }
    return false;
  }

  base::Error Print(size_t pos, bool last) {
    const std::vector<Row> rows = Rows(pos);
    Table table({"Field", "Value"});
    table.fit_width = fit_width_;
    table.blank_after = last;
    return table.Print(ui_, [&](const Table::RowSink& sink) {
      std::string cells[2];
      for (const Row& row : rows) {
        cells[0] = Masked(row.key == JsonText::kNpos ? row.chosen : doc_.Decode(row.key, scratch_), secrets_);
        cells[1].clear();
        if (row.value != JsonText::kNpos) {
          cells[1] =
              DetailValue(doc_, row.value, kMaxRowBytes - std::min(kMaxRowBytes, cells[0].size()), secrets_);
        }
        sink(cells);
      }
    });
  }

 private:
  std::vector<Row> Rows(size_t pos) {
    std::vector<Row> rows;
    if (chosen_.empty()) {
      // A reader keeps the last of equal keys: where it stands, and its value.
      for (const JsonText::Member& m : doc_.SortedMembers(pos)) {
        if (!IsKeyMember(doc_.Decode(m.key, scratch_))) rows.push_back({m.key, {}, m.value});
      }
      std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
      return rows;
    }
    for (const Column& column : chosen_) rows.push_back({JsonText::kNpos, column.name, JsonText::kNpos});
    for (size_t key = doc_.First(pos); key != JsonText::kNpos;) {
      const size_t value = doc_.ValueOf(key);
      const std::string_view name = doc_.Decode(key, scratch_);
      for (Row& row : rows) {
        if (row.chosen == name) row.value = value;
      }
      key = doc_.Next(doc_.End(value));
    }
    return rows;
  }

  terminal::UI& ui_;
  const JsonText& doc_;
  std::span<const Column> chosen_;
  const base::Secrets* secrets_;
  int fit_width_;
  std::string scratch_;
};

}  // namespace

std::string DetailValue(const JsonText& doc, size_t pos, size_t limit, const base::Secrets* secrets) {
  switch (doc.KindAt(pos)) {
    case JsonText::Kind::Object: {
      size_t value = 0;
      size_t units = 0;
      if (!Quantity(doc, pos, value, units)) return Compact(doc, pos, limit, secrets);
      std::string text = CellText(doc, value, limit, nullptr, secrets);
      text += ' ';
      text += CellText(doc, units, limit - std::min(limit, text.size()), nullptr, secrets);
      return text;
    }
    case JsonText::Kind::Array:
      return Compact(doc, pos, limit, secrets);
    default:
      return CellText(doc, pos, limit, nullptr, secrets);
  }
}

base::Error ShowDetail(terminal::UI& ui, const Answer& answer, std::span<const Column> chosen,
                       const base::Secrets& secrets, int fit_width) {
  const JsonText& doc = answer.Text();
  DetailPrinter printer(ui, doc, chosen, secrets, fit_width);
  if (answer.GetShape() == Shape::Object) {
    if (!printer.Shows(answer.Root())) return {};
    return printer.Print(answer.Root(), true);
  }
  if (answer.Lists().empty()) return {};
  // Each block but the last leaves out its closing empty line: one between blocks.
  size_t pending = JsonText::kNpos;
  for (const JsonText::Member& list : answer.Lists()) {
    for (size_t element = doc.First(list.value); element != JsonText::kNpos;
         element = doc.Next(doc.End(element))) {
      if (doc.KindAt(element) != JsonText::Kind::Object || !printer.Shows(element)) continue;
      if (pending != JsonText::kNpos) {
        if (base::Error err = printer.Print(pending, false)) return err;
      }
      pending = element;
    }
  }
  if (pending == JsonText::kNpos) {
    ui.Say("%s", {i18n::T("No resource were found.\n")});
    return {};
  }
  return printer.Print(pending, true);
}

}  // namespace answer
