#include "vpn/display.h"

#include "clitable/result_table.h"
#include "i18n/translate.h"

namespace vpn {
namespace {

[[noreturn]] void failUnknownType(terminal::UI& ui, const std::string& key) {
  terminal::Fail(ui, i18n::T("{{.Resource}} is of a type I don't know how to handle.", {{"Resource", key}}));
}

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

}  // namespace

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
