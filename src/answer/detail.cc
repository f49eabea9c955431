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
    // Its rows: the keys a reader keeps, in the order they stand (four
    // bytes a member, whatever the object's size), or the chosen members' values.
    std::vector<uint32_t> keys;
    std::vector<size_t> chosen_values;
    if (chosen_.empty()) {
      keys = ShownKeys(pos);
    } else {
      chosen_values = ChosenValues(pos);
    }
    Table table({"Field", "Value"});
    table.fit_width = fit_width_;
    table.is_block = true;
    table.blank_after = last;
    table.answer_bytes = answer_bytes_;
    table.bytes_before = ui.Bytes();
    table.row_count = chosen_.empty() ? keys.size() : chosen_.size();
    return table.Print(ui, [&](const Table::RowSink& sink) {
      std::string cells[2];
      for (size_t row = 0; row < table.row_count; ++row) {
        size_t value = JsonText::kNpos;
        if (chosen_.empty()) {
          cells[0] = Masked(doc_.Decode(keys[row], scratch_), secrets_);
          value = doc_.ValueOf(keys[row]);
        } else {
          cells[0] = Masked(chosen_[row].name, secrets_);
          value = chosen_values[row];
        }
        cells[1].clear();
        if (value != JsonText::kNpos) {
          cells[1] =
              DetailValue(doc_, value, kMaxRowBytes - std::min(kMaxRowBytes, cells[0].size()), secrets_);
        }
        sink(cells);
      }
    });
  }

 private:
  // The keys of the object at `pos` that a reader keeps, without key members.
  std::vector<uint32_t> ShownKeys(size_t pos) {
    size_t members = 0;
    std::vector<uint32_t> keys = doc_.KeptKeys(pos, members);
    std::erase_if(keys, [&](uint32_t key) { return IsKeyMember(doc_.Decode(key, scratch_)); });
    return keys;
  }

  // The last value of each chosen member in the object at `pos`, or npos.
  std::vector<size_t> ChosenValues(size_t pos) {
    std::vector<size_t> values(chosen_.size(), JsonText::kNpos);
    for (size_t key = doc_.First(pos); key != JsonText::kNpos;) {
      const size_t value = doc_.ValueOf(key);
      const std::string_view name = doc_.Decode(key, scratch_);
      for (size_t i = 0; i < chosen_.size(); ++i) {
        if (chosen_[i].name == name) values[i] = value;
      }
      key = doc_.Next(doc_.End(value));
    }
    return values;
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
  if (auto rows = CountRows(answer, secrets); !rows) return rows.GetError();
  // Each block but the last leaves out its closing empty line: one between
  // blocks. Measured first, then printed, so that a list too large to show
  // prints no block.
  auto blocks = [&](CountingUI& out) -> base::Error {
    size_t pending = JsonText::kNpos;
    for (const JsonText::Member& list : answer.Lists()) {
      for (size_t element = doc.First(list.value); element != JsonText::kNpos;
           element = doc.Next(doc.End(element))) {
        if (!printer.Shows(element)) continue;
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
