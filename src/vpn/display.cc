#include "vpn/display.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_text.h"
#include "base/large_buffer.h"
#include "clitable/result_table.h"

namespace vpn {
namespace {

using base::JsonText;

// What the cell rules read: a ValueMember object's member, and the member
// of an object that names the entry an EntryForType cell keeps, one of the
// two gateway types.
constexpr std::string_view kValueMember = "value";
constexpr std::string_view kTypeMember = "type";

bool Hidden(const Kind& kind, std::string_view key) {
  return std::find(kind.hidden.begin(), kind.hidden.end(), key) != kind.hidden.end();
}

// Rows of positions, each `width` wide, in pieces that never move (a
// growing array would hold its old and new copy at once): a small first one
// for the usual short list, then pieces of a huge page.
class KeptRows {
 public:
  explicit KeptRows(size_t width)
      : width_(width), rows_per_piece_(std::max<size_t>(1, kPieceBytes / 4 / width)) {}

  uint32_t* Add() {
    const auto [piece, row] = Place(rows_++);
    if (row == 0) pieces_.emplace_back().resize((piece == 0 ? kFirstRows : rows_per_piece_) * width_);
    return pieces_[piece].data() + row * width_;
  }
  const uint32_t* Row(size_t row) const {
    const auto [piece, in_piece] = Place(row);
    return pieces_[piece].data() + in_piece * width_;
  }

 private:
  static constexpr size_t kFirstRows = 64;
  static constexpr size_t kPieceBytes = size_t{2} << 20;

  std::pair<size_t, size_t> Place(size_t row) const {
    if (row < kFirstRows) return {0, row};
    return {1 + (row - kFirstRows) / rows_per_piece_, (row - kFirstRows) % rows_per_piece_};
  }

  size_t width_;
  size_t rows_per_piece_;
  size_t rows_ = 0;
  std::vector<base::LargeVector<uint32_t>> pieces_;
};

// The cells of answer objects as the kind's columns show them, read in place.
class RowReader {
 public:
  // Every string, name and number of a cell is masked on its own (CellText).
  RowReader(const Answer& answer, const Kind& kind, const base::Secrets& secrets)
      : doc_(answer.Text()),
        kind_(kind),
        secrets_(secrets.Empty() ? nullptr : &secrets),
        string_secrets_(answer.StringsMayHoldSecrets() ? secrets_ : nullptr),
        kept_(kind.columns.size() + 2) {
    for (const Column& column : kind.columns) {
      typed_ = typed_ || column.rule == CellRule::EntryForType;
      hidden_.push_back(static_cast<uint8_t>(Hidden(kind, column.name)));
    }
    found_.resize(kind.columns.size());
    found_ends_.resize(kind.columns.size());
    found_escaped_.resize(kind.columns.size());
    cells_.resize(kind.columns.size());
  }

  // A table reads its rows twice, to measure and to print: each reading
  // after the first takes where the cells stand from the first instead of
  // reading every key again.
  void StartReading() {
    replaying_ = readings_++ > 0;
    row_ = 0;
  }

  // The cells of the object at `pos`, an element of a list answer or not;
  // `end` is set to the position after the object.
  std::vector<std::string>& Cells(size_t pos, bool in_list, size_t& end) {
    const std::span<const Column> columns = kind_.columns;
    budget_ = clitable::kMaxRowBytes;
    size_t type = JsonText::kNpos;
    if (replaying_) {
      type = Replay(end);
    } else {
      type = Find(pos, end);
      Keep(type, end);
    }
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

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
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
      last = doc_.KindAt(value) == JsonText::Kind::String ? doc_.StringEnd(value, escaped) : doc_.End(value);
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

  // Keeps what Find found (positions fit 32 bits in a checked text).
  void Keep(size_t type, size_t end) {
    auto position = [](size_t at) { return at == JsonText::kNpos ? kNone : static_cast<uint32_t>(at); };
    uint32_t* row = kept_.Add();
    for (size_t value : found_) *row++ = position(value);
    *row++ = position(type);
    *row = position(end);
  }

  // What Find found in the first reading for the next row; a string's end
  // is found again from its start.
  size_t Replay(size_t& end) {
    const size_t columns = found_.size();
    const uint32_t* row = kept_.Row(row_++);
    auto position = [](uint32_t at) { return at == kNone ? JsonText::kNpos : size_t{at}; };
    for (size_t i = 0; i < columns; ++i) {
      found_[i] = position(row[i]);
      if (found_[i] == JsonText::kNpos || doc_.KindAt(found_[i]) != JsonText::Kind::String) continue;
      bool escaped = false;
      found_ends_[i] = doc_.StringEnd(found_[i], escaped);
      found_escaped_[i] = static_cast<uint8_t>(escaped);
    }
    end = position(row[columns + 1]);
    return position(row[columns]);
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
  std::vector<size_t> found_;
  std::vector<size_t> found_ends_;      // where each found value ends
  std::vector<uint8_t> found_escaped_;  // whether each found string holds an escape
  std::vector<std::string> cells_;
  std::string scratch_;
  size_t budget_ = 0;            // bytes the cells of the current row may still take
  std::vector<KnownKey> known_;  // by place in the last row read
  KeptRows kept_;                // per row of the first reading: found_, the type's value, the end
  size_t readings_ = 0;
  bool replaying_ = false;
  size_t row_ = 0;  // the next row to replay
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
  // The service may echo a secret anywhere; no cell may show it.
  RowReader reader(answer, kind, secrets);
  clitable::Table table(ColumnNames(kind));

  if (answer.Shape() == AnswerShape::Object) {
    if (!ObjectShown(answer, kind)) return {};
    return table.PrintStreamed(ui, [&](const clitable::Table::RowSink& sink) {
      reader.StartReading();
      size_t end = 0;
      sink(reader.Cells(answer.Root(), false, end));
    });
  }
  if (answer.Lists().empty()) return {};
  return table.PrintStreamed(ui, [&](const clitable::Table::RowSink& sink) {
    reader.StartReading();
    for (const auto& list : answer.Lists()) {
      // A row is made of an object's entries; other elements have none.
      for (size_t element = doc.First(list.value), end = 0; element != JsonText::kNpos;
           element = doc.Next(end)) {
        if (doc.KindAt(element) == JsonText::Kind::Object) {
          sink(reader.Cells(element, true, end));
        } else {
          end = doc.End(element);
        }
      }
    }
  });
}

}  // namespace vpn
