#include "vpn/display.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/in_order.h"
#include "base/json_text.h"
#include "clitable/result_table.h"
#include "vpn/kept_rows.h"

namespace vpn {
namespace {

using base::JsonText;

// What the cell rules read: a ValueMember object's member, and the member
// of an object that names the entry an EntryForType cell keeps, one of the
// two gateway types.
constexpr std::string_view kValueMember = "value";
constexpr std::string_view kTypeMember = "type";

// A list of at least this many bytes is read in two halves at once.
constexpr size_t kHalvesFrom = size_t{1} << 20;

bool Hidden(const Kind& kind, std::string_view key) {
  return std::find(kind.hidden.begin(), kind.hidden.end(), key) != kind.hidden.end();
}

// The cells of answer objects as the kind's columns show them, read in
// place; on cache lines of its own, as two readers work at once.
class alignas(64) RowReader {
 public:
  // Every string, name and number of a cell is masked on its own (CellText).
  RowReader(const Answer& answer, const Kind& kind, const base::Secrets& secrets)
      : doc_(answer.Text()),
        kind_(kind),
        secrets_(secrets.Empty() ? nullptr : &secrets),
        string_secrets_(answer.StringsMayHoldSecrets() ? secrets_ : nullptr) {
    for (const Column& column : kind.columns) {
      typed_ = typed_ || column.rule == CellRule::EntryForType;
      hidden_.push_back(static_cast<uint8_t>(Hidden(kind, column.name)));
    }
    found_.resize(kind.columns.size());
    found_ends_.resize(kind.columns.size());
    found_escaped_.resize(kind.columns.size());
    cells_.resize(kind.columns.size());
    slots_.resize(kind.columns.size() + 1);
  }

  // What KeptRows keeps of a row: a position per column and the type's.
  size_t KeptSlots() const { return kind_.columns.size() + 1; }

  // The cells of the object at `pos`, an element of a list answer or not,
  // read from its keys; where they stand is kept in `kept`. `end` is set to
  // the position after the object.
  std::span<std::string> Read(size_t pos, bool in_list, size_t& end, KeptRows& kept) {
    const size_t type = Find(pos, end);
    std::copy(found_.begin(), found_.end(), slots_.begin());
    slots_.back() = type;
    kept.Add(slots_);
    return MakeCells(type, in_list);
  }

  // The cells of row `row` of `kept` made again, no key read again; rows
  // made in order go on from `cursor`.
  std::span<std::string> Replay(const KeptRows& kept, size_t row, KeptRows::Cursor& cursor, bool in_list) {
    kept.Read(row, cursor, slots_);
    return MakeCells(Replay(), in_list);
  }

 private:
  std::span<std::string> MakeCells(size_t type, bool in_list) {
    const std::span<const Column> columns = kind_.columns;
    budget_ = clitable::kMaxRowBytes;
    for (size_t i = 0; i < columns.size(); ++i) {
      size_t value = found_[i];
      std::string& cell = cells_[i];
      cell.clear();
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
        } else if (string_secrets_ && string_secrets_->Within(cell)) {
          cell = string_secrets_->Mask(cell);
        }
      } else if (object && columns[i].rule == CellRule::ValueMember) {
        value = Member(value, kValueMember);
        if (value != JsonText::kNpos) cell = Text(value);
      } else if (object && columns[i].rule == CellRule::EntryForType && type != JsonText::kNpos &&
                 doc_.KindAt(type) != JsonText::Kind::Null) {
        std::string type_name;
        if (doc_.KindAt(type) == JsonText::Kind::String) type_name = std::string(doc_.Decode(type, scratch_));
        cell = EntryCell(value, type_name, in_list);
      } else {
        cell = Text(value);
      }
      budget_ -= cell.size();
    }
    return cells_;
  }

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
    const std::span<const Column> columns = kind_.columns;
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

  // Sets found_ as Find set it, from a kept row in slots_; a string's end
  // is found again from its start. Returns the type's value.
  size_t Replay() {
    const size_t columns = found_.size();
    for (size_t i = 0; i < columns; ++i) {
      found_[i] = slots_[i];
      if (found_[i] == JsonText::kNpos || doc_.KindAt(found_[i]) != JsonText::Kind::String) continue;
      bool escaped = false;
      found_ends_[i] = doc_.StringEnd(found_[i], escaped);
      found_escaped_[i] = static_cast<uint8_t>(escaped);
    }
    return slots_[columns];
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
    return clitable::CellText(doc_, value, budget_, without, secrets_);
  }

  // The object at `entries` for an object whose type is `type`: in a list
  // the entry of that name itself, alone the object without the other
  // known type's entry; whole for a type it does not know.
  std::string EntryCell(size_t entries, const std::string& type, bool in_list) {
    if (type != kGatewaySingleContainers && type != kGatewayContainerGroups) return Text(entries);
    if (in_list) {
      size_t entry = Member(entries, type);
      return entry == JsonText::kNpos ? std::string() : Text(entry);
    }
    std::string_view other =
        type == kGatewaySingleContainers ? kGatewayContainerGroups : kGatewaySingleContainers;
    return Text(entries, &other);
  }

  const JsonText& doc_;
  const Kind& kind_;
  const base::Secrets* secrets_;
  const base::Secrets* string_secrets_;  // none when no string of the answer may hold one
  bool typed_ = false;                   // a column has the EntryForType rule
  std::vector<uint8_t> hidden_;          // per column: the kind hides it
  // Written for every cell: on cache lines of their own (base::OwnLinesVector).
  base::OwnLinesVector<size_t> found_;
  base::OwnLinesVector<size_t> found_ends_;      // where each found value ends
  base::OwnLinesVector<uint8_t> found_escaped_;  // whether each found string holds an escape
  base::OwnLinesVector<std::string> cells_;
  base::OwnLinesVector<size_t> slots_;  // a row as KeptRows keeps it
  std::string scratch_;
  size_t budget_ = 0;            // bytes the cells of the current row may still take
  std::vector<KnownKey> known_;  // by place in the last row read
};

std::vector<std::string> ColumnNames(const Kind& kind) {
  std::vector<std::string> names;
  for (const Column& column : kind.columns) names.emplace_back(column.name);
  return names;
}

}  // namespace

bool ObjectShown(const Answer& answer, const Kind& kind) {
  const JsonText& doc = answer.Text();
  std::string first, scratch;
  bool any = false;
  for (size_t key = doc.First(answer.Root()); key != JsonText::kNpos;) {
    std::string_view name = doc.Decode(key, scratch);
    if (!Hidden(kind, name)) {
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

base::Error ShowTable(terminal::UI& ui, const Answer& answer, const Kind& kind,
                      const base::Secrets& secrets) {
  const JsonText& doc = answer.Text();
  // The service may echo a secret anywhere; no cell may show it. One
  // reader for each of the two threads a table is made on.
  RowReader readers[2] = {RowReader(answer, kind, secrets), RowReader(answer, kind, secrets)};
  clitable::Table table(ColumnNames(kind));
  using Cells = std::span<std::string>;

  if (answer.Shape() == AnswerShape::Object) {
    if (!ObjectShown(answer, kind)) return {};
    KeptRows kept(readers[0].KeptSlots());
    KeptRows::Cursor cursor;
    return table.Print(ui, {1,
                            [&](size_t, const clitable::Table::RowSink& sink) {
                              size_t end = 0;
                              sink(readers[0].Read(answer.Root(), false, end, kept));
                            },
                            [&](size_t thread, size_t /*part*/, size_t row) -> Cells {
                              return readers[thread].Replay(kept, row, cursor, false);
                            }});
  }
  if (answer.Lists().empty()) return {};
  // The rows are read in two parts at once when the largest list is large:
  // the lists before it and its first half, then the rest. A segment is a
  // run of a list's elements, up to `end` (npos: the list's end).
  struct Segment {
    size_t begin;
    size_t end;
  };
  std::vector<Segment> parts[2];
  size_t largest = 0;
  for (size_t i = 0; i < answer.Lists().size(); ++i) {
    const size_t value = answer.Lists()[i].value;
    const size_t most = answer.Lists()[largest].value;
    if (doc.End(value) - value > doc.End(most) - most) largest = i;
  }
  for (size_t i = 0; i < answer.Lists().size(); ++i) {
    const size_t value = answer.Lists()[i].value;
    const bool halves = i == largest && doc.End(value) - value >= kHalvesFrom;
    const std::vector<size_t> starts = doc.SplitArray(value, halves ? 2 : 1);
    if (starts.empty()) continue;
    if (starts.size() == 2) {
      parts[0].push_back({starts[0], starts[1]});
      parts[1].push_back({starts[1], JsonText::kNpos});
    } else {
      parts[i <= largest ? 0 : 1].push_back({starts[0], JsonText::kNpos});
    }
  }
  const size_t part_count = parts[1].empty() ? 1 : 2;
  KeptRows kept[2] = {KeptRows(readers[0].KeptSlots()), KeptRows(readers[0].KeptSlots())};
  // Where each thread stands in each part's kept rows.
  struct alignas(64) Places {
    KeptRows::Cursor in[2];
  } places[2];
  auto read = [&](size_t part, const clitable::Table::RowSink& sink) {
    for (const Segment& segment : parts[part]) {
      for (size_t element = segment.begin, end = 0; element != segment.end && element != JsonText::kNpos;
           element = doc.Next(end)) {
        // A row is made of an object's entries; other elements have none.
        if (doc.KindAt(element) == JsonText::Kind::Object) {
          sink(readers[part].Read(element, true, end, kept[part]));
        } else {
          end = doc.End(element);
        }
      }
    }
  };
  auto make = [&](size_t thread, size_t part, size_t row) -> Cells {
    return readers[thread].Replay(kept[part], row, places[thread].in[part], true);
  };
  return table.Print(ui, {part_count, read, make});
}

}  // namespace vpn
