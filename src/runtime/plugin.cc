#include "runtime/plugin.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/format.h"
#include "runtime/context.h"

namespace runtime {
namespace {

// Appends `text` as a JSON string; invalid UTF-8 becomes U+FFFD.
void AppendString(std::string& out, const std::string& text) {
  // Most texts need no escaping: skip the general serializer for them.
  bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7F && c != '"' && c != '\\';
  });
  if (plain) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Appends `"name":"value"` and the comma before it unless it comes first.
void AppendMember(std::string& out, std::string_view name, const std::string& value, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += name;
  out += "\":";
  AppendString(out, value);
}

void AppendVersion(std::string& out, std::string_view name, const VersionType& v) {
  out += ",\"";
  out += name;
  out += "\":{\"Major\":" + std::to_string(v.Major) + ",\"Minor\":" + std::to_string(v.Minor) +
         ",\"Build\":" + std::to_string(v.Build) + "}";
}

}  // namespace

std::string VersionType::String() const { return base::Sprintf("%d.%d.%d", {Major, Minor, Build}); }

// Written member by member in the host's order, without building a document.
std::string MetadataJson(const PluginMetadata& metadata) {
  std::string out = "{";
  AppendMember(out, "Name", metadata.Name, true);
  AppendVersion(out, "Version", metadata.Version);
  AppendVersion(out, "MinCliVersion", metadata.MinCliVersion);
  out += ",\"Namespaces\":[";
  for (size_t i = 0; i < metadata.Namespaces.size(); ++i) {
    const auto& ns = metadata.Namespaces[i];
    out += i ? ",{" : "{";
    AppendMember(out, "Name", ns.Name, true);
    AppendMember(out, "Description", ns.Description);
    out += '}';
  }
  out += "],\"Commands\":[";
  for (size_t i = 0; i < metadata.Commands.size(); ++i) {
    const auto& c = metadata.Commands[i];
    out += i ? ",{" : "{";
    AppendMember(out, "Namespace", c.Namespace, true);
    AppendMember(out, "Name", c.Name);
    AppendMember(out, "Alias", c.Alias);
    AppendMember(out, "Description", c.Description);
    AppendMember(out, "Usage", c.Usage);
    out += ",\"Flags\":";
    if (!c.Flags) {
      out += "null";
    } else {
      out += '[';
      for (size_t j = 0; j < c.Flags->size(); ++j) {
        const auto& f = (*c.Flags)[j];
        out += j ? ",{" : "{";
        AppendMember(out, "Name", f.Name, true);
        AppendMember(out, "Description", f.Description);
        out += f.HasValue ? ",\"HasValue\":true}" : ",\"HasValue\":false}";
      }
      out += ']';
    }
    out += '}';
  }
  out += "]}";
  return out;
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
