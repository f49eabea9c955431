#include "answer/display.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "answer/json_text.h"
#include "answer/table.h"

namespace answer {
namespace {

// What the cell rules read: a ValueMember object's member, and the member
// of an object that names the entry an EntryForType cell keeps, one of the
// two gateway types.
constexpr std::string_view kValueMember = "value";
constexpr std::string_view kTypeMember = "type";

bool Hidden(const Layout& layout, std::string_view key) {
  return std::find(layout.hidden.begin(), layout.hidden.end(), key) != layout.hidden.end();
}

// The cells of answer objects as the layout's columns show them, read in
// place.
class RowReader {
 public:
  // Every string, name and number of a cell is masked on its own (CellText).
  RowReader(const Answer& answer, const Layout& layout, const base::Secrets& secrets)
      : doc_(answer.Text()), layout_(layout), secrets_(secrets.Empty() ? nullptr : &secrets) {
    const size_t columns = layout.columns.size();
    for (const Column& column : layout.columns) {
      typed_ = typed_ || column.rule == CellRule::EntryForType;
      hidden_.push_back(static_cast<uint8_t>(Hidden(layout, column.name)));
    }
    found_.resize(columns);
    found_ends_.resize(columns);
    found_escaped_.resize(columns);
    cells_.resize(columns);
  }

  // Before each whole reading of a list's rows: the first keeps where each
  // row's values are, the readings after it look there instead of
  // searching the keys again.
  void Rewind() {
    replay_ = recorded_;
    recording_ = !replay_ && keep_rows_ > 0;
    if (recording_) {
      places_.clear();
      places_.reserve(keep_rows_ * (found_.size() + 2));
    }
    at_ = 0;
  }
  // Whether the places of `rows` rows are kept: only while they take a
  // small part of the answer's size, so that no shape of an answer (many
  // rows, many columns) makes them outgrow it.
  void KeepPlaces(size_t rows, size_t answer_bytes) {
    const size_t bytes = rows * (found_.size() + 2) * sizeof(uint32_t);
    keep_rows_ = bytes <= answer_bytes / kPlacesShare ? rows : 0;
  }
  // After a whole reading: one cut short by a row too large is not replayed.
  void Finished() { recorded_ = recorded_ || recording_; }
  // Marks in `held` (one bit per column) the columns the rows read have.
  void MarkHeld(std::vector<bool>* held) { held_ = held; }

  // The cells of the object at `pos`, an element of a list answer or not.
  // `end` is set to the position after the object.
  std::span<std::string> Read(size_t pos, bool in_list, size_t& end) {
    const std::span<const Column> columns = layout_.columns;
    size_t type = 0;
    if (replay_) {
      type = Replay(end);
    } else {
      type = Find(pos, end);
      if (recording_) Record(type, end);
    }
    if (held_) {
      if (held_->empty()) held_->assign(columns.size(), false);
      for (size_t i = 0; i < columns.size(); ++i) {
        if (found_[i] != JsonText::kNpos) (*held_)[i] = true;
      }
    }
    budget_ = kMaxRowBytes;
    for (size_t i = 0; i < columns.size(); ++i) {
      size_t value = found_[i];
      std::string& cell = cells_[i];
      // The room of a long cell is given back: the next is made to its own size.
      if (cell.capacity() > kBlockBytes) {
        std::string().swap(cell);
      } else {
        cell.clear();
      }
      if (value == JsonText::kNpos || hidden_[i]) continue;
      const JsonText::Kind value_kind = doc_.KindAt(value);
      const bool object = value_kind == JsonText::Kind::Object;
      if (value_kind == JsonText::Kind::String) {
        // Its end is known: the text is not scanned again. One beyond the
        // row's bytes is made again the way that refuses it.
        const std::string_view raw = doc_.Raw(value, found_ends_[i]);
        cell.assign(found_escaped_[i] ? JsonText::Unescape(raw, scratch_) : raw);
        if (cell.size() > budget_) {
          cell = Text(value);
        } else if (secrets_ && secrets_->Within(cell)) {
          cell = secrets_->Mask(cell);
        }
      } else if (object && columns[i].rule == CellRule::ValueMember) {
        value = Member(value, kValueMember);
        if (value != JsonText::kNpos) cell = Text(value);
      } else if (object && columns[i].rule == CellRule::EntryForType && type != JsonText::kNpos &&
                 doc_.KindAt(type) != JsonText::Kind::Null) {
        std::string type_name;
        if (doc_.KindAt(type) == JsonText::Kind::String) type_name = std::string(doc_.Decode(type, scratch_));
        cell = EntryCell(value, type_name, columns[i].entries, in_list);
      } else {
        cell = Text(value);
      }
      budget_ -= cell.size();
    }
    return cells_;
  }

 private:
  // The places of the rows take at most this part of the answer's size.
  static constexpr size_t kPlacesShare = 4;
  // Keys remembered by their place in a row: the first few, where a row's
  // columns are.
  static constexpr size_t kKnownKeys = 64;
  struct KnownKey {
    std::string raw;              // as written, without a backslash
    std::vector<size_t> columns;  // the columns it fills
    bool type = false;            // it names the object's type
  };

  // Reads the members of the object at `pos`: the value of each column in
  // found_ (a string's end too), the end of the object in `end`; returns
  // the value of the type member.
  size_t Find(size_t pos, size_t& end) {
    const std::span<const Column> columns = layout_.columns;
    std::fill(found_.begin(), found_.end(), JsonText::kNpos);
    size_t type = JsonText::kNpos;
    size_t last = pos + 1;
    size_t index = 0;  // of the member in the object
    for (size_t key = doc_.First(pos); key != JsonText::kNpos; ++index) {
      // The rows of a list mostly spell their keys alike, in one order: the
      // key the last row had at this place is tried first.
      KnownKey fresh;
      const KnownKey* known = index < known_.size() ? &known_[index] : nullptr;
      size_t value = 0;
      if (known && doc_.KeyIs(key, known->raw)) {
        value = doc_.ValueAfterKey(key, known->raw.size());
      } else {
        std::string_view raw_name;
        bool escaped = false;
        value = doc_.ValueOf(key, raw_name, escaped);
        std::string_view name = escaped ? JsonText::Unescape(raw_name, scratch_) : raw_name;
        for (size_t i = 0; i < columns.size(); ++i) {
          if (name == columns[i].name) fresh.columns.push_back(i);
        }
        fresh.type = typed_ && name == kTypeMember;
        known = &fresh;
        if (!escaped && index < kKnownKeys) {
          fresh.raw = raw_name;
          if (index >= known_.size()) known_.resize(index + 1);
          known_[index] = std::move(fresh);
          known = &known_[index];
        }
      }
      bool escaped = false;
      last = doc_.End(value, escaped);
      for (size_t i : known->columns) {
        found_[i] = value;
        found_ends_[i] = last;
        found_escaped_[i] = static_cast<uint8_t>(escaped);
      }
      if (known->type) type = value;
      key = doc_.Next(last);
    }
    end = doc_.EndAfterLast(last);
    return type;
  }

  static uint32_t Place(size_t at) { return at == JsonText::kNpos ? UINT32_MAX : static_cast<uint32_t>(at); }
  static size_t At(uint32_t place) { return place == UINT32_MAX ? JsonText::kNpos : place; }

  // Keeps what Find found of a row: its column values, type and end.
  void Record(size_t type, size_t end) {
    for (size_t value : found_) places_.push_back(Place(value));
    places_.push_back(Place(type));
    places_.push_back(Place(end));
  }
  // What Find found of the next row, as Record kept it.
  size_t Replay(size_t& end) {
    for (size_t i = 0; i < found_.size(); ++i) {
      const size_t value = found_[i] = At(places_[at_++]);
      if (value == JsonText::kNpos || doc_.KindAt(value) != JsonText::Kind::String) continue;
      bool escaped = false;
      found_ends_[i] = doc_.End(value, escaped);
      found_escaped_[i] = static_cast<uint8_t>(escaped);
    }
    const size_t type = At(places_[at_++]);
    end = At(places_[at_++]);
    return type;
  }

  // The last value of `name` in the object at `pos`, or npos.
  size_t Member(size_t pos, std::string_view name) {
    size_t found = JsonText::kNpos;
    for (size_t key = doc_.First(pos); key != JsonText::kNpos;) {
      size_t value = doc_.ValueOf(key);
      if (doc_.Decode(key, scratch_) == name) found = value;
      key = doc_.Next(doc_.End(value));
    }
    return found;
  }

  // The cell text of a value, within what is left of the row's bytes.
  std::string Text(size_t value, const std::string_view* without = nullptr) {
    return CellText(doc_, value, budget_, without, secrets_);
  }

  // The object at `at` for an object whose type is `type`, one of the known
  // `entries`: in a list the entry of that name itself, alone the object
  // without the other known entry; whole for a type it does not know.
  std::string EntryCell(size_t at, const std::string& type, std::span<const std::string_view> entries,
                        bool in_list) {
    if (std::find(entries.begin(), entries.end(), type) == entries.end()) return Text(at);
    if (in_list) {
      size_t entry = Member(at, type);
      return entry == JsonText::kNpos ? std::string() : Text(entry);
    }
    for (const std::string_view& other : entries) {
      if (other != type) return Text(at, &other);
    }
    return Text(at);
  }

  const JsonText& doc_;
  const Layout& layout_;
  const base::Secrets* secrets_;
  bool typed_ = false;           // a column has the EntryForType rule
  std::vector<uint8_t> hidden_;  // per column: the layout hides it
  std::vector<size_t> found_;
  std::vector<size_t> found_ends_;      // where each found value ends
  std::vector<uint8_t> found_escaped_;  // whether each found string holds an escape
  std::vector<std::string> cells_;
  std::string scratch_;
  size_t budget_ = 0;            // bytes the cells of the current row may still take
  std::vector<KnownKey> known_;  // by place in the last row read
  // The places the first whole reading found, per row: each column's value,
  // the type member's value and the row's end (UINT32_MAX for none).
  // Later readings look up no key: the table of a 43 MB list shows about a
  // tenth faster, for 4 bytes a cell (a tenth of the answer's size more).
  std::vector<uint32_t> places_;
  size_t keep_rows_ = 0;    // rows whose places are kept (KeepPlaces), or 0
  size_t at_ = 0;           // the next row's first place
  bool recording_ = false;  // this reading fills places_
  bool recorded_ = false;   // a whole reading is in places_
  bool replay_ = false;     // this reading replays it

  // Per column, when asked: whether a row read has it.
  std::vector<bool>* held_ = nullptr;
};

std::vector<std::string> ColumnNames(const Layout& layout) {
  std::vector<std::string> names;
  for (const Column& column : layout.columns) names.emplace_back(column.name);
  return names;
}

}  // namespace

bool ObjectShown(const Answer& answer, const Layout& layout) {
  const JsonText& doc = answer.Text();
  std::string first, scratch;
  bool any = false;
  for (size_t key = doc.First(answer.Root()); key != JsonText::kNpos;) {
    std::string_view name = doc.Decode(key, scratch);
    if (!Hidden(layout, name)) {
      if (!any) {
        first = std::string(name);
        any = true;
      } else if (name != first) {
        return true;
      }
    }
    key = doc.Next(doc.End(doc.ValueOf(key)));
  }
  return false;
}

base::Error ShowTable(terminal::UI& ui, const Answer& answer, const Layout& layout,
                      const base::Secrets& secrets, int fit_width, std::vector<bool>* held) {
  const JsonText& doc = answer.Text();
  // The service may echo a secret anywhere; no cell may show it.
  RowReader reader(answer, layout, secrets);
  if (held) held->clear();
  reader.MarkHeld(held);
  Table table(ColumnNames(layout));
  table.fit_width = fit_width;
  table.answer_bytes = answer.Size();
  if (answer.GetShape() == Shape::Object) {
    if (!ObjectShown(answer, layout)) return {};
    return table.Print(ui, [&](const Table::RowSink& sink) {
      size_t end = 0;
      sink(reader.Read(answer.Root(), false, end));
    });
  }
  if (answer.Lists().empty()) return {};
  // Counted before any row is read: the table's bound, and whether the
  // rows' places are kept, are decided by it.
  auto rows = CountRows(answer, secrets);
  if (!rows) return rows.GetError();
  table.row_count = *rows;
  reader.KeepPlaces(*rows, answer.Size());
  return table.Print(ui, [&](const Table::RowSink& sink) {
    reader.Rewind();
    for (const JsonText::Member& list : answer.Lists()) {
      for (size_t element = doc.First(list.value), end = 0; element != JsonText::kNpos;
           element = doc.Next(end)) {
        sink(reader.Read(element, true, end));
      }
    }
    reader.Finished();
  });
}

}  // namespace answer
