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
void flattenLifetime(nlohmann::json& object) {
  auto it = object.find("lifetime");
  if (it == object.end() || !it->is_object()) return;
  auto value = it->find("value");
  // Moved, not copied: copying a deeply nested value would recurse.
  nlohmann::json taken = value == it->end() ? nlohmann::json() : std::move(*value);
  *it = std::move(taken);
}

void removeKeys(nlohmann::json& object, std::span<const std::string_view> keys) {
  for (auto key : keys) object.erase(std::string(key));
}

// The type's subnets object, when the gateway has a type and such an object.
nlohmann::json* typedSubnets(nlohmann::json& gateway, std::string& type) {
  auto t = gateway.find("type");
  if (t == gateway.end() || t->is_null()) return nullptr;
  auto subnets = gateway.find("subnets");
  if (subnets == gateway.end() || !subnets->is_object()) return nullptr;
  type = t->is_string() ? t->get<std::string>() : std::string();
  return &*subnets;
}

void hideObject(nlohmann::json& object, bool inList, const Kind* kind) {
  flattenLifetime(object);
  if (!kind) return;
  if (kind->reshape) kind->reshape(object, inList);
  removeKeys(object, kind->hidden);
}

clitable::Table newTable(const std::string& objType) {
  clitable::Table table(columnsFor(objType));
  table.HideHead = false;
  table.Markdown = true;
  return table;
}

using base::JsonText;

// Reads the events of nlohmann's parser and keeps nothing but its error.
struct ErrorOnly {
  std::string what;
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(nlohmann::json::number_integer_t) { return true; }
  bool number_unsigned(nlohmann::json::number_unsigned_t) { return true; }
  bool number_float(nlohmann::json::number_float_t, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(nlohmann::json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(std::string&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    what = e.what();
    return false;
  }
};

// The old way, a document of the whole answer; only for a body the
// in-place reader refuses but nlohmann reads, which should not exist.
void showDocument(terminal::UI& ui, std::string_view body, AnswerShape shape, const std::string& objType,
                  const base::Secrets& secrets) {
  nlohmann::json answer = nlohmann::json::parse(body);
  if (!answer.is_object()) terminal::Fail(ui, i18n::T("JSON was not understood!"));
  secrets.Mask(answer);
  hide_fields(ui, answer, shape, objType);
  if (shape == AnswerShape::List) {
    printTable_list(ui, answer, objType);
  } else {
    printTable(ui, answer, objType);
  }
}

// A body the in-place reader refuses: fails with the decoder's message,
// or shows it the old way when the decoder reads it after all.
void showUnreadable(terminal::UI& ui, std::string_view body, bool tooDeep, AnswerShape shape,
                    const std::string& objType, const base::Secrets& secrets) {
  std::string text = unreadableAnswerText(body, tooDeep);
  if (!text.empty()) terminal::Fail(ui, text);
  showDocument(ui, body, shape, objType, secrets);
}

// The cells of answer objects, as hide_fields leaves them, read in place.
class RowReader {
 public:
  RowReader(const JsonText& doc, const std::string& objType)
      : doc_(doc), columns_(columnsFor(objType)), hidden_(hiddenFor(objType)) {
    const Kind* kind = kindByTypeWord(objType);
    gateway_ = kind && kind->reshape == reshapeGatewaySubnets;
    found_.resize(columns_.size());
    cells_.resize(columns_.size());
  }

  const std::vector<std::string>& columns() const { return columns_; }

  bool hidden(std::string_view key) const {
    return std::find(hidden_.begin(), hidden_.end(), key) != hidden_.end();
  }

  // The last value of `name` in the object at `pos`, or npos.
  size_t member(size_t pos, std::string_view name) {
    size_t found = JsonText::npos;
    for (size_t key = doc_.First(pos); key != JsonText::npos;) {
      size_t value = doc_.ValueOf(key);
      if (doc_.Decode(key, scratch_) == name) found = value;
      key = doc_.Next(doc_.End(value));
    }
    return found;
  }

  // The cells of the object at `pos`.
  std::vector<std::string>& cells(size_t pos, bool inList) {
    std::fill(found_.begin(), found_.end(), JsonText::npos);
    budget_ = clitable::kMaxRowBytes;
    size_t type = JsonText::npos, subnets = JsonText::npos;
    for (size_t key = doc_.First(pos); key != JsonText::npos;) {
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
      if (value == JsonText::npos || hidden(column)) continue;
      if (column == "lifetime" && doc_.KindAt(value) == JsonText::Kind::Object) {
        // A lifetime object gives way to its value; units are dropped.
        value = member(value, "value");
        if (value != JsonText::npos) cell = text(value);
        budget_ -= cell.size();
        continue;
      }
      if (column == "subnets" && value == subnets && type != JsonText::npos &&
          doc_.KindAt(type) != JsonText::Kind::Null && doc_.KindAt(value) == JsonText::Kind::Object) {
        std::string typeName;
        if (doc_.KindAt(type) == JsonText::Kind::String) typeName = std::string(doc_.Decode(type, scratch_));
        cell = subnetsCell(value, typeName, inList);
      } else {
        cell = text(value);
      }
      budget_ -= cell.size();
    }
    return cells_;
  }

 private:
  // The cell text of a value, within what is left of the row's bytes.
  std::string text(size_t value, const std::string_view* without = nullptr) {
    return clitable::CellText(doc_, value, budget_, without);
  }

  // As reshapeGatewaySubnets leaves the subnets object of a gateway.
  std::string subnetsCell(size_t subnets, const std::string& type, bool inList) {
    const bool known = type == "allSingleContainers" || type == "allContainerGroups";
    if (inList) {
      if (!known) return text(subnets);
      size_t entry = member(subnets, type);
      return entry == JsonText::npos ? std::string() : text(entry);
    }
    if (!known) return text(subnets);
    std::string_view other = type == "allSingleContainers" ? "allContainerGroups" : "allSingleContainers";
    return text(subnets, &other);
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
bool keepsTwoEntries(const JsonText& doc, size_t pos, std::span<const std::string_view> hidden) {
  std::string first, scratch;
  bool any = false;
  for (size_t key = doc.First(pos); key != JsonText::npos;) {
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

void showRows(terminal::UI& ui, const JsonText& doc, AnswerShape shape, const std::string& objType,
              const base::Secrets& secrets) {
  const size_t root = doc.Root();
  RowReader reader(doc, objType);
  clitable::Table table = newTable(objType);
  // The service may echo a secret anywhere; no cell may show it.
  auto masked = [&](std::vector<std::string>& cells) -> std::vector<std::string>& {
    if (!secrets.empty()) {
      for (auto& cell : cells) cell = secrets.Mask(cell);
    }
    return cells;
  };

  if (shape == AnswerShape::Object) {
    if (!objectShown(doc, root, objType)) return;
    table.PrintStreamed(
        ui, [&](const clitable::Table::RowSink& sink) { sink(masked(reader.cells(root, false))); });
    return;
  }

  const std::vector<JsonText::Member> lists = doc.SortedMembers(root);
  std::string scratch;
  for (const auto& list : lists) {
    if (doc.KindAt(list.value) != JsonText::Kind::Array)
      failUnknownType(ui, std::string(doc.Decode(list.key, scratch)), secrets);
  }
  if (lists.empty()) return;
  table.PrintStreamed(ui, [&](const clitable::Table::RowSink& sink) {
    for (const auto& list : lists) {
      // A row is made of an object's entries; other elements have none.
      for (size_t element = doc.First(list.value); element != JsonText::npos;
           element = doc.Next(doc.End(element))) {
        if (doc.KindAt(element) == JsonText::Kind::Object) sink(masked(reader.cells(element, true)));
      }
    }
  });
}

}  // namespace

void failUnknownType(terminal::UI& ui, const std::string& key, const base::Secrets& secrets) {
  // The key is the service's text: shown masked, with its control characters escaped.
  terminal::Fail(ui, i18n::T("{{.Resource}} is of a type I don't know how to handle.",
                             {{"Resource", base::EscapeControls(secrets.Mask(key), true)}}));
}

std::string unreadableAnswerText(std::string_view body, bool tooDeep) {
  ErrorOnly events;
  nlohmann::json::sax_parse(body, &events);
  if (events.what.empty() && tooDeep) {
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

bool objectShown(const JsonText& doc, size_t pos, const std::string& objType) {
  return keepsTwoEntries(doc, pos, hiddenFor(objType));
}

void showAnswer(terminal::UI& ui, std::string_view body, AnswerShape shape, const std::string& objType,
                const base::Secrets& secrets) {
  JsonText doc(body);
  if (!doc.Valid()) return showUnreadable(ui, body, doc.TooDeep(), shape, objType, secrets);
  const size_t root = doc.Root();
  if (doc.KindAt(root) != JsonText::Kind::Object) terminal::Fail(ui, i18n::T("JSON was not understood!"));
  try {
    showRows(ui, doc, shape, objType, secrets);
  } catch (const clitable::TooLarge& e) {
    terminal::Fail(ui, e.what());
  }
}

void reshapeGatewaySubnets(nlohmann::json& gateway, bool inList) {
  std::string type;
  nlohmann::json* subnets = typedSubnets(gateway, type);
  if (!subnets) return;
  if (inList) {
    if (type != "allSingleContainers" && type != "allContainerGroups") return;
    auto entry = subnets->find(type);
    nlohmann::json taken = entry == subnets->end() ? nlohmann::json() : std::move(*entry);
    *subnets = std::move(taken);
    return;
  }
  if (type == "allSingleContainers") subnets->erase("allContainerGroups");
  if (type == "allContainerGroups") subnets->erase("allSingleContainers");
}

std::vector<std::string> columnsFor(std::string_view objType) {
  const Kind* kind = kindByTypeWord(objType);
  if (!kind) return {"error"};
  return std::vector<std::string>(kind->columns.begin(), kind->columns.end());
}

std::span<const std::string_view> hiddenFor(std::string_view objType) {
  const Kind* kind = kindByTypeWord(objType);
  return kind ? kind->hidden : std::span<const std::string_view>();
}

nlohmann::json& hide_fields(terminal::UI& ui, nlohmann::json& mapVal, AnswerShape shape,
                            const std::string& objType) {
  if (!mapVal.is_object()) return mapVal;
  const Kind* kind = kindByTypeWord(objType);
  if (shape == AnswerShape::Object) {
    hideObject(mapVal, false, kind);
    return mapVal;
  }
  for (auto& [key, list] : mapVal.items()) {
    if (!list.is_array()) failUnknownType(ui, key);
    // Elements that are not objects are left as they are.
    for (auto& element : list) {
      if (element.is_object()) hideObject(element, true, kind);
    }
  }
  return mapVal;
}

void printTable(terminal::UI& ui, const nlohmann::json& mapVal, const std::string& objType) {
  if (!mapVal.is_object() || mapVal.size() < 2) return;
  clitable::Table table = newTable(objType);
  table.AddRow(mapVal);
  table.Print(ui);
}

void printTable_list(terminal::UI& ui, const nlohmann::json& nestedMaps, const std::string& objType) {
  if (!nestedMaps.is_object()) return;
  for (const auto& [key, list] : nestedMaps.items()) {
    if (!list.is_array()) failUnknownType(ui, key);
  }
  clitable::Table table = newTable(objType);
  for (const auto& [key, list] : nestedMaps.items()) {
    // A row is made of an object's entries; other elements have none.
    for (const auto& element : list) {
      if (element.is_object()) table.AddRow(element);
    }
  }
  if (!nestedMaps.empty()) table.Print(ui);
}

}  // namespace vpn
