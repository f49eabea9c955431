/*
 * Checks the plugin entry point. MetadataJson must write exactly what a JSON library dumps for the
 * same metadata. Start must answer the SendMetadata command line with that text and status 0, and
 * hand any other command line to the plugin's Run with the program name removed.
 */
#include "hostkit/plugin.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

namespace hostkit {
namespace {

// The metadata document built the slow way, with a JSON library tree.
std::string ViaDocument(const PluginMetadata& m) {
  using J = nlohmann::ordered_json;
  auto version = [](const VersionType& v) {
    return J{{"Major", v.major}, {"Minor", v.minor}, {"Build", v.build}};
  };
  J doc = {{"Name", m.name}, {"Version", version(m.version)}, {"MinCliVersion", version(m.min_cli_version)}};
  doc["Namespaces"] = J::array();
  for (const auto& ns : m.namespaces)
    doc["Namespaces"].push_back({{"Name", ns.name}, {"Description", ns.description}});
  doc["Commands"] = J::array();
  for (const auto& c : m.commands) {
    J cmd = {{"Namespace", c.name_space},    {"Name", c.name},   {"Alias", c.alias},
             {"Description", c.description}, {"Usage", c.usage}, {"Flags", nullptr}};
    // An absent flag list is written as null, while a present but empty one becomes an empty
    // array.
    if (c.flags) {
      cmd["Flags"] = J::array();
      for (const auto& f : *c.flags) {
        cmd["Flags"].push_back({{"Name", f.name}, {"Description", f.description}, {"HasValue", f.has_value}});
      }
    }
    doc["Commands"].push_back(cmd);
  }
  // Output is compact, ensure_ascii is off so non-ASCII text stays raw UTF-8, and invalid UTF-8
  // bytes are replaced rather than thrown on. ordered_json keeps keys in insertion order, which is
  // the order MetadataJson must match.
  return doc.dump(-1, ' ', false, J::error_handler_t::replace);
}

TEST(MetadataJsonTest, MatchesTheDocumentForEveryKindOfText) {
  PluginMetadata m;
  m.name = "vpn";
  m.version = {1, -2, 30};
  m.min_cli_version = {0, 0, 9223372036854775807};
  m.namespaces = {{"vpn", "quote \" backslash \\ slash /"}, {"", ""}};
  // The texts cover quotes, backslash, slash, control characters, DEL, multi-byte and invalid
  // UTF-8, and the versions include a negative number and the largest 64-bit one.
  m.commands = {
      {"vpn", "a", "", "tab\tnewline\n control \x01 del \x7f", "NAME:\n   a\n", std::nullopt},
      {"vpn", "b", "x", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x94\x92", "bad \xFF utf-8 \xC3",
       std::vector<Flag>{}},
      {"vpn", "c", "", "", "", std::vector<Flag>{{"f", "d \"q\"", true}, {"g", "", false}}},
  };
  EXPECT_EQ(MetadataJson(m), ViaDocument(m));
  EXPECT_EQ(MetadataJson(PluginMetadata{}), ViaDocument(PluginMetadata{}));
}

// Records the command lines it runs and ends each with a fixed status.
class FakePlugin : public Plugin {
 public:
  PluginMetadata GetMetadata() override {
    PluginMetadata m;
    m.name = "fake";
    m.version = {1, 2, 3};
    m.namespaces = {{"fake", "a fake"}};
    return m;
  }
  int Run(PluginContext& context, const std::vector<std::string>& args) override {
    runs.push_back(args);
    plugin_directory = context.PluginDirectory();
    return status;
  }
  std::vector<std::vector<std::string>> runs;
  std::string plugin_directory;
  // Differs from the 0 that Start returns for metadata, so the tests can tell which path was
  // taken.
  int status = 3;
};

// The run's home directories as start-up resolved them.
const runtime::HomeDirs kDirs{std::string("/h/.zelcora"), std::string("/c/.cf/config.json")};

TEST(StartTest, MetadataGoesToTheGivenStream) {
  FakePlugin plugin;
  std::ostringstream out;
  EXPECT_EQ(Start(plugin, {"prog", "SendMetadata"}, out, kDirs), 0);
  EXPECT_EQ(out.str(), MetadataJson(plugin.GetMetadata()));
  EXPECT_TRUE(plugin.runs.empty());
}

TEST(StartTest, AnyOtherCommandLineRunsAndGivesItsStatus) {
  struct Case {
    std::vector<std::string> argv;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {{"prog", "vpn-gateways"}, {"vpn-gateways"}},
      {{"prog", "SendMetadata", "x"}, {"SendMetadata", "x"}},
      {{"prog", "sendmetadata"}, {"sendmetadata"}},
      {{"prog"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    FakePlugin plugin;
    std::ostringstream out;
    // Only the exact two-item line prog SendMetadata asks for metadata. The match is
    // case-sensitive, extra arguments make it a normal run, and an empty argv still runs with no
    // arguments.
    EXPECT_EQ(Start(plugin, c.argv, out, kDirs), 3);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(plugin.runs, std::vector<std::vector<std::string>>{c.args});
    // The context is over the directories it was given.
    EXPECT_EQ(plugin.plugin_directory, "/h/.zelcora/plugins/fake");
  }
}

}  // namespace
}  // namespace hostkit
