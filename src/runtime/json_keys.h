// Looking up object members the way the host's files are read: without
// regard to letter case, the last of several matching keys winning.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace runtime {

// The member of `object` named `key` in any letter case; null when `object`
// is not an object or has no such member.
const nlohmann::ordered_json* FindMember(const nlohmann::ordered_json& object, std::string_view key);
nlohmann::ordered_json* FindMember(nlohmann::ordered_json& object, std::string_view key);

// The member's text, or "" when it is missing or not a string.
std::string MemberText(const nlohmann::ordered_json& object, std::string_view key);

// The JSON type name used in decoding errors ("number", "array", ...).
std::string JsonTypeName(const nlohmann::ordered_json& value);

}  // namespace runtime
