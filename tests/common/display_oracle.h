// The whole-document display, the way answers were shown before they were
// read in place: the body decoded into one document, trimmed (the kind's
// cell rules applied, its hidden keys removed) and printed from rows that
// are kept. It is written independently of the in-place reader, so that
// the tests and the display fuzz target can hold the product's table
// against it byte for byte.
#pragma once

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "answer/key_members.h"
#include "answer/table.h"
#include "base/error.h"
#include "base/format.h"
#include "base/secrets.h"
#include "base/strings.h"
#include "i18n/translate.h"
#include "terminal/ui.h"
#include "vpn/kinds.h"

namespace display_oracle {

using nlohmann::json;

// The display part of a kind's row: its columns and hidden keys.
constexpr vpn::Kind DisplayKind(std::string_view type_word, std::span<const answer::Column> columns,
                                std::span<const std::string_view> hidden) {
  vpn::Kind kind{};
  kind.type_word = type_word;
  kind.columns = columns;
  kind.hidden = hidden;
  return kind;
}

inline constexpr vpn::Kind kIke = DisplayKind("ike", vpn::kIkeColumns, vpn::kIkeFieldsHide);
inline constexpr vpn::Kind kIpsec = DisplayKind("ipsec", vpn::kIpsecColumns, vpn::kIpsecFieldsHide);
inline constexpr vpn::Kind kConnection =
    DisplayKind("connection", vpn::kConnectionColumns, vpn::kConnectionFieldsHide);
inline constexpr vpn::Kind kGateway = DisplayKind("gateway", vpn::kGatewayColumns, vpn::kGatewayFieldsHide);
inline constexpr std::array<const vpn::Kind*, 4> kKinds = {&kIke, &kIpsec, &kConnection, &kGateway};

// ---- Cell texts of decoded values.

inline std::string Dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Compact JSON that survives texts holding invalid UTF-8, without the
// members that hold a key. Written without recursion: an answer may nest
// deeper than the stack reaches.
inline std::string Compact(const json& value) {
  struct Frame {
    const json* node;
    json::const_iterator next;
    bool first;
  };
  std::string out;
  std::vector<Frame> open;
  auto start = [&](const json& v) {
    if (!v.is_structured()) {
      out += Dump(v);
      return;
    }
    out += v.is_object() ? '{' : '[';
    open.push_back({&v, v.cbegin(), true});
  };
  start(value);
  while (!open.empty()) {
    Frame& top = open.back();
    if (top.node->is_object()) {
      while (top.next != top.node->cend() && answer::IsKeyMember(top.next.key())) ++top.next;
    }
    if (top.next == top.node->cend()) {
      out += top.node->is_object() ? '}' : ']';
      open.pop_back();
      continue;
    }
    if (!top.first) out += ',';
    top.first = false;
    if (top.node->is_object()) {
      out += Dump(top.next.key());
      out += ':';
    }
    const json& child = *top.next++;
    start(child);  // may grow `open`; `top` is not used afterwards
  }
  return out;
}

inline std::string Fixed3(double number) {
  char buf[400];  // the longest double in "%.3f" takes 315 bytes
  std::snprintf(buf, sizeof buf, "%.3f", number);
  return buf;
}

// A nested object: "name: value " per entry, in the object's (sorted) order,
// without the entries that hold a key.
inline std::string ObjectText(const json& object) {
  std::string out;
  for (const auto& [name, value] : object.items()) {
    if (answer::IsKeyMember(name)) continue;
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

// The text of anything but a list.
inline std::string ValueText(const json& value) {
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
      return Compact(value);
  }
}

// The cell text of one value of a record. Lists inside lists are walked
// without recursion, whatever their depth.
inline std::string CellText(const json& value) {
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

// ---- A table whose rows are kept, printed by the product's table.

class DocumentTable {
 public:
  explicit DocumentTable(std::vector<std::string> fields) : fields_(std::move(fields)) {}

  bool hide_head = false;
  size_t answer_bytes = 0;  // of the answer the rows come from

  // The cell texts of the record's fields (none of a record that is no object).
  void AddRow(const json& row) {
    if (fields_.empty()) return;
    std::vector<std::string> texts(fields_.size());
    if (row.is_object()) {
      for (size_t i = 0; i < fields_.size(); ++i) {
        auto it = row.find(fields_[i]);
        if (it != row.end()) texts[i] = CellText(*it);
      }
    }
    rows_.push_back(std::move(texts));
  }

  // "No resource were found." without rows.
  base::Error Print(terminal::UI& ui) const {
    answer::Table table(fields_);
    table.hide_head = hide_head;
    table.answer_bytes = answer_bytes;
    return table.Print(ui, [&](const answer::Table::RowSink& sink) {
      for (std::vector<std::string> row : rows_) sink(row);
    });
  }

 private:
  std::vector<std::string> fields_;
  std::vector<std::vector<std::string>> rows_;
};

// ---- Trimming and printing a whole answer.

inline std::vector<std::string> ColumnNames(const vpn::Kind& kind) {
  std::vector<std::string> names;
  for (const answer::Column& column : kind.columns) names.emplace_back(column.name);
  return names;
}

inline base::Error UnknownType(const std::string& key) {
  return base::Error::New(i18n::T("{{.Resource}} is of a type I don't know how to handle.",
                                  {{"Resource", base::EscapeControls(key, true)}}));
}

// An object in a ValueMember column gives way to its "value" (null without one).
inline void TakeValueMember(json& object, const std::string& column) {
  auto it = object.find(column);
  if (it == object.end() || !it->is_object()) return;
  auto value = it->find("value");
  // Moved, not copied: copying a deeply nested value would recurse.
  json taken = value == it->end() ? json() : std::move(*value);
  *it = std::move(taken);
}

// An object in an EntryForType column, for an object with a "type": in a
// list the entry of that name itself, alone without the other known
// type's entry.
inline void TakeEntryForType(json& object, const std::string& column, bool in_list) {
  auto t = object.find("type");
  if (t == object.end() || t->is_null()) return;
  auto entries = object.find(column);
  if (entries == object.end() || !entries->is_object()) return;
  const std::string type = t->is_string() ? t->get<std::string>() : std::string();
  if (in_list) {
    if (type != "allSingleContainers" && type != "allContainerGroups") return;
    auto entry = entries->find(type);
    json taken = entry == entries->end() ? json() : std::move(*entry);
    *entries = std::move(taken);
    return;
  }
  if (type == "allSingleContainers") entries->erase("allContainerGroups");
  if (type == "allContainerGroups") entries->erase("allSingleContainers");
}

inline void HideObject(json& object, bool in_list, const vpn::Kind& kind) {
  for (const answer::Column& column : kind.columns) {
    if (column.rule == answer::CellRule::ValueMember) TakeValueMember(object, std::string(column.name));
    if (column.rule == answer::CellRule::EntryForType)
      TakeEntryForType(object, std::string(column.name), in_list);
  }
  for (auto key : kind.hidden) object.erase(std::string(key));
}

// Applies the cell rules and removes the hidden keys, in place. A list
// answer holds lists of objects: a member that is no list is the error.
inline base::Error HideFields(json& answer, answer::Shape shape, const vpn::Kind& kind) {
  if (!answer.is_object()) return {};
  if (shape == answer::Shape::Object) {
    HideObject(answer, false, kind);
    return {};
  }
  for (auto it = answer.begin(); it != answer.end();) {
    it = answer::IsKeyMember(it.key()) ? answer.erase(it) : std::next(it);
  }
  for (auto& [key, list] : answer.items()) {
    if (!list.is_array()) return UnknownType(key);
  }
  // A row is made of an object: a list that holds anything else is no table.
  for (auto& [key, list] : answer.items()) {
    for (auto& element : list) {
      if (!element.is_object()) return UnknownType(key);
      HideObject(element, true, kind);
    }
  }
  return {};
}

// One object as a one-row table; nothing when it has fewer than two entries.
inline base::Error PrintTable(terminal::UI& ui, const json& object, const vpn::Kind& kind,
                              size_t answer_bytes = 0) {
  if (!object.is_object() || object.size() < 2) return {};
  DocumentTable table(ColumnNames(kind));
  table.answer_bytes = answer_bytes;
  table.AddRow(object);
  return table.Print(ui);
}

// Every list held by the answer as one table with a row per object.
inline base::Error PrintTableList(terminal::UI& ui, const json& lists, const vpn::Kind& kind,
                                  size_t answer_bytes = 0) {
  if (!lists.is_object()) return {};
  for (const auto& [key, list] : lists.items()) {
    if (!list.is_array()) return UnknownType(key);
  }
  for (const auto& [key, list] : lists.items()) {
    for (const auto& element : list) {
      if (!element.is_object()) return UnknownType(key);
    }
  }
  DocumentTable table(ColumnNames(kind));
  table.answer_bytes = answer_bytes;
  for (const auto& [key, list] : lists.items()) {
    for (const auto& element : list) table.AddRow(element);
  }
  if (lists.empty()) return {};
  return table.Print(ui);
}

// The body decoded, trimmed and printed; the failure texts are the product's.
inline base::Error ShowDocument(terminal::UI& ui, std::string_view body, answer::Shape shape,
                                const vpn::Kind& kind) {
  json answer;
  try {
    answer = json::parse(body);
  } catch (const json::exception& e) {
    std::string_view what = base::JsonErrorText(e.what());
    return base::Error::New(i18n::T("Error on umarshalling response body: {{.Err}}",
                                    {{"Err", std::string(what.substr(0, what.find("; last read:")))}}));
  }
  if (!answer.is_object()) return base::Error::New(i18n::T("JSON was not understood!"));
  if (auto err = HideFields(answer, shape, kind)) return err;
  return shape == answer::Shape::List ? PrintTableList(ui, answer, kind, body.size())
                                      : PrintTable(ui, answer, kind, body.size());
}

}  // namespace display_oracle
