/*
 * Case-insensitive member lookup in decoded JSON objects: one template serves both the const and
 * the mutable FindMember, MemberText builds on it, and JsonTypeName names value types for decoding
 * errors.
 */
#include "runtime/json_keys.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "base/strings.h"

namespace runtime {

namespace {

template <typename Json>
Json* FindIn(Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  Json* found = nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    // Scanning goes on after a match, so when both "Locale" and "locale" are present, the one
    // later in the object is returned.
    if (base::EqualFold(it.key(), key)) found = &it.value();
  }
  return found;
}

}  // namespace

nlohmann::ordered_json* FindMember(nlohmann::ordered_json& object, std::string_view key) {
  return FindIn(object, key);
}

const nlohmann::ordered_json* FindMember(const nlohmann::ordered_json& object, std::string_view key) {
  return FindIn(object, key);
}

std::string MemberText(const nlohmann::ordered_json& object, std::string_view key) {
  const nlohmann::ordered_json* member = FindMember(object, key);
  return member && member->is_string() ? member->get<std::string>() : std::string();
}

std::string JsonTypeName(const nlohmann::ordered_json& value) {
  if (value.is_number()) return "number";
  // Reported as "bool" instead of the library's "boolean".
  if (value.is_boolean()) return "bool";
  return value.type_name();
}

}  // namespace runtime
