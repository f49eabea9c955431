#include "vpn/display.h"

#include <algorithm>

#include "base/json_text.h"
#include "base/strings.h"
#include "clitable/result_table.h"
#include "i18n/translate.h"

namespace vpn {
namespace {

// A lifetime object gives way to its value; units are dropped. Any other
// lifetime value is shown as it is.
void FlattenLifetime(nlohmann::json& object) {
  auto it = object.find("lifetime");
  if (it == object.end() || !it->is_object()) return;
  auto value = it->find("value");
  // Moved, not copied: copying a deeply nested value would recurse.
  nlohmann::json taken = value == it->end() ? nlohmann::json() : std::move(*value);
  *it = std::move(taken);
}

void RemoveKeys(nlohmann::json& object, std::span<const std::string_view> keys) {
  for (auto key : keys) object.erase(std::string(key));
}

// The type's subnets object, when the gateway has a type and such an object.
nlohmann::json* TypedSubnets(nlohmann::json& gateway, std::string& type) {
  auto t = gateway.find("type");
  if (t == gateway.end() || t->is_null()) return nullptr;
  auto subnets = gateway.find("subnets");
  if (subnets == gateway.end() || !subnets->is_object()) return nullptr;
  type = t->is_string() ? t->get<std::string>() : std::string();
  return &*subnets;
}

void HideObject(nlohmann::json& object, bool in_list, const Kind* kind) {
  FlattenLifetime(object);
  if (!kind) return;
  if (kind->reshape) kind->reshape(object, in_list);
  RemoveKeys(object, kind->hidden);
}

clitable::Table NewTable(const std::string& obj_type) {
  clitable::Table table(ColumnsFor(obj_type));
  table.hide_head = false;
  table.markdown = true;
  return table;
}

using base::JsonText;

// Reads the events of nlohmann's parser and keeps nothing but its error.
struct ErrorOnly : nlohmann::json_sax<nlohmann::json> {
  std::string what;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    what = e.what();
    return false;
  }
};

// The old way, a document of the whole answer; only for a body the
// in-place reader refuses but nlohmann reads, which should not exist.
void ShowDocument(terminal::UI& ui, std::string_view body, AnswerShape shape, const std::string& obj_type,
                  const base::Secrets& secrets) {
  nlohmann::json answer = nlohmann::json::parse(body);
  if (!answer.is_object()) terminal::Fail(ui, i18n::T("JSON was not understood!"));
  secrets.Mask(answer);
  HideFields(ui, answer, shape, obj_type);
  if (shape == AnswerShape::List) {
    PrintTableList(ui, answer, obj_type);
  } else {
    PrintTable(ui, answer, obj_type);
  }
}

// A body the in-place reader refuses: fails with the decoder's message,
// or shows it the old way when the decoder reads it after all.
void ShowUnreadable(terminal::UI& ui, std::string_view body, bool too_deep, AnswerShape shape,
                    const std::string& obj_type, const base::Secrets& secrets) {
  std::string text = UnreadableAnswerText(body, too_deep);
  if (!text.empty()) terminal::Fail(ui, text);
  ShowDocument(ui, body, shape, obj_type, secrets);
}

// The cells of answer objects, as hide_fields leaves them, read in place.
class RowReader {
 public:
  RowReader(const JsonText& doc, const std::string& obj_type)
      : doc_(doc), columns_(ColumnsFor(obj_type)), hidden_(HiddenFor(obj_type)) {
    const Kind* kind = KindByTypeWord(obj_type);
    gateway_ = kind && kind->reshape == ReshapeGatewaySubnets;
    found_.resize(columns_.size());
    cells_.resize(columns_.size());
  }

  const std::vector<std::string>& Columns() const { return columns_; }

  bool Hidden(std::string_view key) const {
    return std::find(hidden_.begin(), hidden_.end(), key) != hidden_.end();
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

  // The cells of the object at `pos`.
  std::vector<std::string>& Cells(size_t pos, bool in_list) {
    std::fill(found_.begin(), found_.end(), JsonText::kNpos);
    budget_ = clitable::kMaxRowBytes;
    size_t type = JsonText::kNpos, subnets = JsonText::kNpos;
    for (size_t key = doc_.First(pos); key != JsonText::kNpos;) {
      size_t value = doc_.ValueOf(key);
      std::string_view name = doc_.Decode(key, scratch_);
      for (size_t i = 0; i < columns_.size(); ++i) {
        if (name == columns_[i]) found_[i] = value;
      }
      if (gateway_ && name == "type") type = value;
      if (gateway_ && name == "subnets") subnets = value;
      key = doc_.Next(doc_.End(value));
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
      const std::string& column = columns_[i];
      size_t value = found_[i];
      std::string& cell = cells_[i];
      cell.clear();
      if (value == JsonText::kNpos || Hidden(column)) continue;
      if (column == "lifetime" && doc_.KindAt(value) == JsonText::Kind::Object) {
        // A lifetime object gives way to its value; units are dropped.
        value = Member(value, "value");
        if (value != JsonText::kNpos) cell = Text(value);
        budget_ -= cell.size();
        continue;
      }
      if (column == "subnets" && value == subnets && type != JsonText::kNpos &&
          doc_.KindAt(type) != JsonText::Kind::Null && doc_.KindAt(value) == JsonText::Kind::Object) {
        std::string type_name;
        if (doc_.KindAt(type) == JsonText::Kind::String) type_name = std::string(doc_.Decode(type, scratch_));
        cell = SubnetsCell(value, type_name, in_list);
      } else {
        cell = Text(value);
      }
      budget_ -= cell.size();
    }
    return cells_;
  }

 private:
  // The cell text of a value, within what is left of the row's bytes.
  std::string Text(size_t value, const std::string_view* without = nullptr) {
    return clitable::CellText(doc_, value, budget_, without);
  }

  // As reshapeGatewaySubnets leaves the subnets object of a gateway.
  std::string SubnetsCell(size_t subnets, const std::string& type, bool in_list) {
    const bool known = type == "allSingleContainers" || type == "allContainerGroups";
    if (in_list) {
      if (!known) return Text(subnets);
      size_t entry = Member(subnets, type);
      return entry == JsonText::kNpos ? std::string() : Text(entry);
    }
    if (!known) return Text(subnets);
    std::string_view other = type == "allSingleContainers" ? "allContainerGroups" : "allSingleContainers";
    return Text(subnets, &other);
  }

  const JsonText& doc_;
  std::vector<std::string> columns_;
  std::span<const std::string_view> hidden_;
  bool gateway_ = false;
  std::vector<size_t> found_;
  std::vector<std::string> cells_;
  std::string scratch_;
  size_t budget_ = 0;  // bytes the cells of the current row may still take
};

// Whether the object keeps two entries or more once the hidden keys are gone.
bool KeepsTwoEntries(const JsonText& doc, size_t pos, std::span<const std::string_view> hidden) {
  std::string first, scratch;
  bool any = false;
  for (size_t key = doc.First(pos); key != JsonText::kNpos;) {
    std::string_view name = doc.Decode(key, scratch);
    if (std::find(hidden.begin(), hidden.end(), name) == hidden.end()) {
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

void ShowRows(terminal::UI& ui, const JsonText& doc, AnswerShape shape, const std::string& obj_type,
              const base::Secrets& secrets) {
  const size_t root = doc.Root();
  RowReader reader(doc, obj_type);
  clitable::Table table = NewTable(obj_type);
  // The service may echo a secret anywhere; no cell may show it.
  auto masked = [&](std::vector<std::string>& cells) -> std::vector<std::string>& {
    if (!secrets.Empty()) {
      for (auto& cell : cells) cell = secrets.Mask(cell);
    }
    return cells;
  };

  if (shape == AnswerShape::Object) {
    if (!ObjectShown(doc, root, obj_type)) return;
    table.PrintStreamed(
        ui, [&](const clitable::Table::RowSink& sink) { sink(masked(reader.Cells(root, false))); });
    return;
  }

  const std::vector<JsonText::Member> lists = doc.SortedMembers(root);
  std::string scratch;
  for (const auto& list : lists) {
    if (doc.KindAt(list.value) != JsonText::Kind::Array)
      FailUnknownType(ui, std::string(doc.Decode(list.key, scratch)), secrets);
  }
  if (lists.empty()) return;
  table.PrintStreamed(ui, [&](const clitable::Table::RowSink& sink) {
    for (const auto& list : lists) {
      // A row is made of an object's entries; other elements have none.
      for (size_t element = doc.First(list.value); element != JsonText::kNpos;
           element = doc.Next(doc.End(element))) {
        if (doc.KindAt(element) == JsonText::Kind::Object) sink(masked(reader.Cells(element, true)));
      }
    }
  });
}

}  // namespace

void FailUnknownType(terminal::UI& ui, const std::string& key, const base::Secrets& secrets) {
  // The key is the service's text: shown masked, with its control characters escaped.
  terminal::Fail(ui, i18n::T("{{.Resource}} is of a type I don't know how to handle.",
                             {{"Resource", base::EscapeControls(secrets.Mask(key), true)}}));
}

std::string UnreadableAnswerText(std::string_view body, bool too_deep) {
  ErrorOnly events;
  nlohmann::json::sax_parse(body, &events);
  if (events.what.empty() && too_deep) {
    static_assert(JsonText::kMaxDepth == 4194304);
    return i18n::T("The answer is too large to show: it nests deeper than 4194304 levels.");
  }
  if (events.what.empty()) return "";
  // Without the library's prefix and the text it last read, which may hold
  // a pre-shared key of the answer.
  std::string_view what = base::JsonErrorText(events.what);
  return i18n::T("Error on umarshalling response body: {{.Err}}",
                 {{"Err", std::string(what.substr(0, what.find("; last read:")))}});
}

bool ObjectShown(const JsonText& doc, size_t pos, const std::string& obj_type) {
  return KeepsTwoEntries(doc, pos, HiddenFor(obj_type));
}

void ShowAnswer(terminal::UI& ui, std::string_view body, AnswerShape shape, const std::string& obj_type,
                const base::Secrets& secrets) {
  JsonText doc(body);
  if (!doc.Valid()) return ShowUnreadable(ui, body, doc.TooDeep(), shape, obj_type, secrets);
  const size_t root = doc.Root();
  if (doc.KindAt(root) != JsonText::Kind::Object) terminal::Fail(ui, i18n::T("JSON was not understood!"));
  try {
    ShowRows(ui, doc, shape, obj_type, secrets);
  } catch (const clitable::TooLarge& e) {
    terminal::Fail(ui, e.what());
  }
}

void ReshapeGatewaySubnets(nlohmann::json& gateway, bool in_list) {
  std::string type;
  nlohmann::json* subnets = TypedSubnets(gateway, type);
  if (!subnets) return;
  if (in_list) {
    if (type != "allSingleContainers" && type != "allContainerGroups") return;
    auto entry = subnets->find(type);
    nlohmann::json taken = entry == subnets->end() ? nlohmann::json() : std::move(*entry);
    *subnets = std::move(taken);
    return;
  }
  if (type == "allSingleContainers") subnets->erase("allContainerGroups");
  if (type == "allContainerGroups") subnets->erase("allSingleContainers");
}

std::vector<std::string> ColumnsFor(std::string_view obj_type) {
  const Kind* kind = KindByTypeWord(obj_type);
  if (!kind) return {"error"};
  return std::vector<std::string>(kind->columns.begin(), kind->columns.end());
}

std::span<const std::string_view> HiddenFor(std::string_view obj_type) {
  const Kind* kind = KindByTypeWord(obj_type);
  return kind ? kind->hidden : std::span<const std::string_view>();
}

nlohmann::json& HideFields(terminal::UI& ui, nlohmann::json& map_val, AnswerShape shape,
                            const std::string& obj_type) {
  if (!map_val.is_object()) return map_val;
  const Kind* kind = KindByTypeWord(obj_type);
  if (shape == AnswerShape::Object) {
    HideObject(map_val, false, kind);
    return map_val;
  }
  for (auto& [key, list] : map_val.items()) {
    if (!list.is_array()) FailUnknownType(ui, key);
    // Elements that are not objects are left as they are.
    for (auto& element : list) {
      if (element.is_object()) HideObject(element, true, kind);
    }
  }
  return map_val;
}

void PrintTable(terminal::UI& ui, const nlohmann::json& map_val, const std::string& obj_type) {
  if (!map_val.is_object() || map_val.size() < 2) return;
  clitable::Table table = NewTable(obj_type);
  table.AddRow(map_val);
  table.Print(ui);
}

void PrintTableList(terminal::UI& ui, const nlohmann::json& nested_maps, const std::string& obj_type) {
  if (!nested_maps.is_object()) return;
  for (const auto& [key, list] : nested_maps.items()) {
    if (!list.is_array()) FailUnknownType(ui, key);
  }
  clitable::Table table = NewTable(obj_type);
  for (const auto& [key, list] : nested_maps.items()) {
    // A row is made of an object's entries; other elements have none.
    for (const auto& element : list) {
      if (element.is_object()) table.AddRow(element);
    }
  }
  if (!nested_maps.empty()) table.Print(ui);
}

}  // namespace vpn
