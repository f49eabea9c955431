/*
 * Checks that MetadataJson gives exactly the same text as a second encoding built with nlohmann's
 * ordered_json. ViaDocument builds that reference document, and the test compares the two on one
 * record and on a default-constructed one. The record is chosen to cover quotes and backslashes,
 * control bytes, multi-byte and malformed UTF-8, negative and int64-maximal version numbers, empty
 * strings, and a command with null, empty and filled flags.
 */
#include "runtime/plugin.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace runtime {
namespace {

// The metadata document built the slow way, with a JSON library tree.
std::string ViaDocument(const PluginMetadata& m) {
  using J = nlohmann::ordered_json;
  // ordered_json keeps insertion order, so each version prints as Major, Minor, Build, in the
  // order MetadataJson must use.
  auto version = [](const VersionType& v) {
    return J{{"Major", v.Major}, {"Minor", v.Minor}, {"Build", v.Build}};
  };
  J doc = {{"Name", m.Name}, {"Version", version(m.Version)}, {"MinCliVersion", version(m.MinCliVersion)}};
  // The array is set before any push, so an empty Namespaces list dumps as [] and not as null.
  doc["Namespaces"] = J::array();
  for (const auto& ns : m.Namespaces)
    doc["Namespaces"].push_back({{"Name", ns.Name}, {"Description", ns.Description}});
  doc["Commands"] = J::array();
  for (const auto& c : m.Commands) {
    J cmd = {{"Namespace", c.Namespace},     {"Name", c.Name},   {"Alias", c.Alias},
             {"Description", c.Description}, {"Usage", c.Usage}, {"Flags", nullptr}};
    if (c.Flags) {
      cmd["Flags"] = J::array();
      for (const auto& f : *c.Flags) {
        cmd["Flags"].push_back({{"Name", f.Name}, {"Description", f.Description}, {"HasValue", f.HasValue}});
      }
    }
    doc["Commands"].push_back(cmd);
  }
  // Indent -1 gives compact output with no spaces. ensure_ascii false leaves UTF-8 bytes
  // unescaped. The replace handler turns command b's stray \xFF and cut-off \xC3 into U+FFFD
  // instead of throwing.
  return doc.dump(-1, ' ', false, J::error_handler_t::replace);
}

TEST(MetadataJsonTest, MatchesTheDocumentForEveryKindOfText) {
  PluginMetadata m;
  m.Name = "vpn";
  m.Version = {1, -2, 30};
  // 9223372036854775807 is the largest int64, and Minor -2 above is negative, so both ends of the
  // number range must print alike.
  m.MinCliVersion = {0, 0, 9223372036854775807};
  m.Namespaces = {{"vpn", "quote \" backslash \\ slash /"}, {"", ""}};
  m.Commands = {
      {"vpn", "a", "", "tab\tnewline\n control \x01 del \x7f", "NAME:\n   a\n", std::nullopt},
      {"vpn", "b", "x", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x94\x92", "bad \xFF utf-8 \xC3",
       std::vector<Flag>{}},
      {"vpn", "c", "", "", "", std::vector<Flag>{{"f", "d \"q\"", true}, {"g", "", false}}},
  };
  EXPECT_EQ(MetadataJson(m), ViaDocument(m));
  EXPECT_EQ(MetadataJson(PluginMetadata{}), ViaDocument(PluginMetadata{}));
}

}  // namespace
}  // namespace runtime
