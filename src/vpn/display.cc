#include "vpn/display.h"

#include <cstdlib>

#include "i18n/translate.h"
#include "terminal/result_table.h"
#include "terminal/ui.h"

namespace vpn {
namespace {

[[noreturn]] void failUnknownType(const std::string& key) {
  terminal::StdUI().Failed(
      "%s", {i18n::T("{{.Resource}} is of a type I don't know how to handle.", {{"Resource", key}})});
  std::abort();  // Failed never returns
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

// In a list the subnets cell shows the entry for the gateway's type itself.
void listGatewaySubnets(nlohmann::json& gateway) {
  std::string type;
  nlohmann::json* subnets = typedSubnets(gateway, type);
  if (!subnets || (type != "allSingleContainers" && type != "allContainerGroups")) return;
  auto entry = subnets->find(type);
  nlohmann::json taken = entry == subnets->end() ? nlohmann::json() : std::move(*entry);
  *subnets = std::move(taken);
}

// A single gateway keeps its subnets object, reduced to the entry for its type.
void singleGatewaySubnets(nlohmann::json& gateway) {
  std::string type;
  nlohmann::json* subnets = typedSubnets(gateway, type);
  if (!subnets) return;
  if (type == "allSingleContainers") subnets->erase("allContainerGroups");
  if (type == "allContainerGroups") subnets->erase("allSingleContainers");
}

void hideObject(nlohmann::json& object, bool inList, const std::string& objType) {
  flattenLifetime(object);
  if (objType == "gateway") {
    if (inList) {
      listGatewaySubnets(object);
    } else {
      singleGatewaySubnets(object);
    }
  }
  removeKeys(object, hiddenFor(objType));
}

clitable::Table newTable(const std::string& objType) {
  clitable::Table table(columnsFor(objType));
  table.HideHead = false;
  table.Markdown = true;
  return table;
}

template <size_t N>
std::vector<std::string> toStrings(const std::array<std::string_view, N>& list) {
  return std::vector<std::string>(list.begin(), list.end());
}

}  // namespace

std::vector<std::string> columnsFor(std::string_view objType) {
  if (objType == "ike") return toStrings(orderingIke);
  if (objType == "ipsec") return toStrings(orderingIpsec);
  if (objType == "connection") return toStrings(orderingConnection);
  if (objType == "gateway") return toStrings(orderingGateway);
  return {"error"};
}

std::span<const std::string_view> hiddenFor(std::string_view objType) {
  if (objType == "ike") return ikeFieldsHide;
  if (objType == "ipsec") return ipsecFieldsHide;
  if (objType == "connection") return connectionFieldsHide;
  if (objType == "gateway") return gatewayFieldsHide;
  return {};
}

nlohmann::json& hide_fields(nlohmann::json& mapVal, int listFlag, const std::string& objType) {
  if (!mapVal.is_object()) return mapVal;
  if (listFlag != 1) {
    hideObject(mapVal, false, objType);
    return mapVal;
  }
  for (auto& [key, list] : mapVal.items()) {
    if (!list.is_array()) failUnknownType(key);
    // Elements that are not objects are left as they are.
    for (auto& element : list) {
      if (element.is_object()) hideObject(element, true, objType);
    }
  }
  return mapVal;
}

void printTable(const nlohmann::json& mapVal, const std::string& objType) {
  if (!mapVal.is_object() || mapVal.size() < 2) return;
  clitable::Table table = newTable(objType);
  table.AddRow(mapVal);
  table.Print();
}

void printTable_list(const nlohmann::json& nestedMaps, const std::string& objType) {
  if (!nestedMaps.is_object()) return;
  for (const auto& [key, list] : nestedMaps.items()) {
    if (!list.is_array()) failUnknownType(key);
  }
  clitable::Table table = newTable(objType);
  for (const auto& [key, list] : nestedMaps.items()) {
    // A row is made of an object's entries; other elements have none.
    for (const auto& element : list) {
      if (element.is_object()) table.AddRow(element);
    }
  }
  if (!nestedMaps.empty()) table.Print();
}

}  // namespace vpn
