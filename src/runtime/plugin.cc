#include "runtime/plugin.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/format.h"
#include "runtime/context.h"

namespace runtime {
namespace {

nlohmann::ordered_json VersionJson(const VersionType& v) {
  return {{"Major", v.Major}, {"Minor", v.Minor}, {"Build", v.Build}};
}

}  // namespace

std::string VersionType::String() const { return base::Sprintf("%d.%d.%d", {Major, Minor, Build}); }

std::string MetadataJson(const PluginMetadata& metadata) {
  nlohmann::ordered_json doc;
  doc["Name"] = metadata.Name;
  doc["Version"] = VersionJson(metadata.Version);
  doc["MinCliVersion"] = VersionJson(metadata.MinCliVersion);
  auto& namespaces = doc["Namespaces"] = nlohmann::ordered_json::array();
  for (const auto& ns : metadata.Namespaces) {
    namespaces.push_back({{"Name", ns.Name}, {"Description", ns.Description}});
  }
  auto& commands = doc["Commands"] = nlohmann::ordered_json::array();
  for (const auto& c : metadata.Commands) {
    nlohmann::ordered_json cmd = {{"Namespace", c.Namespace},     {"Name", c.Name},   {"Alias", c.Alias},
                                  {"Description", c.Description}, {"Usage", c.Usage}, {"Flags", nullptr}};
    if (c.Flags) {
      auto& flags = cmd["Flags"] = nlohmann::ordered_json::array();
      for (const auto& f : *c.Flags) {
        flags.push_back({{"Name", f.Name}, {"Description", f.Description}, {"HasValue", f.HasValue}});
      }
    }
    commands.push_back(std::move(cmd));
  }
  return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void Start(Plugin& plugin, const std::vector<std::string>& argv) {
  PluginMetadata metadata = plugin.GetMetadata();
  if (argv.size() == 2 && argv[1] == "SendMetadata") {
    std::string json = MetadataJson(metadata);
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fflush(stdout);
    return;
  }
  auto context = NewPluginContext(metadata.Name);
  std::vector<std::string> commandLine;
  if (!argv.empty()) commandLine.assign(argv.begin() + 1, argv.end());
  plugin.Run(*context, commandLine);
}

}  // namespace runtime
