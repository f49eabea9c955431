#include "answer/detail.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "answer/json_text.h"
#include "answer/json_write.h"
#include "answer/key_members.h"
#include "answer/table.h"
#include "base/format.h"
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

// Counts the bytes of what the blocks print, and passes it on to `out` when
// there is one: every block is measured before the first is printed, so
// that the answer's bound holds for all of them together.
class CountingUI : public terminal::UI {
 public:
  explicit CountingUI(terminal::UI* out) : out_(out) {}
  size_t Bytes() const { return bytes_; }

  // A block only says lines.
  std::string Ask(std::string_view, const base::Args&) override { return ""; }
  std::optional<std::string> AskForPassword(std::string_view, const base::Args&) override {
    return std::nullopt;
  }
  void Failed(std::string_view, const base::Args&) override {}
  void FailedText(std::string_view) override {}
  void Ok() override {}
  void Warn(std::string_view, const base::Args&) override {}
  void WriteOutput(std::string_view) override {}
  void Diagnose(std::string_view) override {}
  void Flush() override {}

  void Say(std::string_view tmpl, const base::Args& args) override {
    bytes_ += base::Sprintf(tmpl, args).size() + 1;
    if (out_) out_->Say(tmpl, args);
  }
  void SayLines(std::string_view lines) override {
    bytes_ += lines.size();
    if (out_) out_->SayLines(lines);
  }

 private:
  terminal::UI* out_;
  size_t bytes_ = 0;
};

// One row of a block: the member's name, and its value or npos.
struct Row {
  size_t key;  // npos for a chosen member the object lacks
  std::string_view chosen;
  size_t value;
};

class DetailPrinter {
 public:
  DetailPrinter(const JsonText& doc, size_t answer_bytes, std::span<const Column> chosen,
                const base::Secrets& secrets, int fit_width)
      : doc_(doc),
        answer_bytes_(answer_bytes),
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

  // Prints the block of the object at `pos` through `ui`, which counts what
  // the blocks before it printed.
  base::Error Print(CountingUI& ui, size_t pos, bool last) {
    const std::vector<Row> rows = Rows(pos);
    Table table({"Field", "Value"});
    table.fit_width = fit_width_;
    table.is_block = true;
    table.blank_after = last;
    table.answer_bytes = answer_bytes_;
    table.bytes_before = ui.Bytes();
    return table.Print(ui, [&](const Table::RowSink& sink) {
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

  const JsonText& doc_;
  size_t answer_bytes_;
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
  DetailPrinter printer(doc, answer.Size(), chosen, secrets, fit_width);
  if (answer.GetShape() == Shape::Object) {
    if (!printer.Shows(answer.Root())) return {};
    CountingUI out(&ui);
    return printer.Print(out, answer.Root(), true);
  }
  if (answer.Lists().empty()) return {};
  // Each block but the last leaves out its closing empty line: one between
  // blocks. Measured first, then printed, so that a list too large to show
  // prints no block.
  auto blocks = [&](CountingUI& out) -> base::Error {
    size_t pending = JsonText::kNpos;
    for (const JsonText::Member& list : answer.Lists()) {
      for (size_t element = doc.First(list.value); element != JsonText::kNpos;
           element = doc.Next(doc.End(element))) {
        if (doc.KindAt(element) != JsonText::Kind::Object || !printer.Shows(element)) continue;
        if (pending != JsonText::kNpos) {
          if (base::Error err = printer.Print(out, pending, false)) return err;
        }
        pending = element;
      }
    }
    if (pending == JsonText::kNpos) {
      out.Say("%s", {i18n::T("No resource were found.\n")});
      return {};
    }
    return printer.Print(out, pending, true);
  };
  CountingUI measured(nullptr);
  if (base::Error err = blocks(measured)) return err;
  CountingUI out(&ui);
  return blocks(out);
}

}  // namespace answer
