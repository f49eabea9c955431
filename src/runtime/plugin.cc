#include "runtime/plugin.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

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

// Appends `"name":` and the comma before it unless it comes first.
void AppendKey(std::string& out, std::string_view name, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += name;
  out += "\":";
}

void AppendMember(std::string& out, std::string_view name, const std::string& value, bool first = false) {
  AppendKey(out, name, first);
  AppendString(out, value);
}

void AppendVersion(std::string& out, std::string_view name, const VersionType& v) {
  AppendKey(out, name);
  out += "{\"Major\":" + std::to_string(v.Major) + ",\"Minor\":" + std::to_string(v.Minor) +
         ",\"Build\":" + std::to_string(v.Build) + "}";
}

// Appends `,"name":[...]` with one object per item, written by `append`.
template <typename Item, typename Append>
void AppendObjects(std::string& out, std::string_view name, const std::vector<Item>& items, Append append) {
  AppendKey(out, name);
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    out += i ? ",{" : "{";
    append(items[i]);
    out += '}';
  }
  out += ']';
}

}  // namespace

std::string VersionType::String() const { return base::Sprintf("%d.%d.%d", {Major, Minor, Build}); }

// Written member by member in the host's order, without building a document.
std::string MetadataJson(const PluginMetadata& metadata) {
  std::string out = "{";
  AppendMember(out, "Name", metadata.Name, true);
  AppendVersion(out, "Version", metadata.Version);
  AppendVersion(out, "MinCliVersion", metadata.MinCliVersion);
  AppendObjects(out, "Namespaces", metadata.Namespaces, [&](const Namespace& ns) {
    AppendMember(out, "Name", ns.Name, true);
    AppendMember(out, "Description", ns.Description);
  });
  AppendObjects(out, "Commands", metadata.Commands, [&](const Command& c) {
    AppendMember(out, "Namespace", c.Namespace, true);
    AppendMember(out, "Name", c.Name);
    AppendMember(out, "Alias", c.Alias);
    AppendMember(out, "Description", c.Description);
    AppendMember(out, "Usage", c.Usage);
    if (!c.Flags) {
      AppendKey(out, "Flags");
      out += "null";
      return;
    }
    AppendObjects(out, "Flags", *c.Flags, [&](const Flag& f) {
      AppendMember(out, "Name", f.Name, true);
      AppendMember(out, "Description", f.Description);
      out += f.HasValue ? ",\"HasValue\":true" : ",\"HasValue\":false";
    });
  });
  out += '}';
  return out;
}

void Start(Plugin& plugin, const std::vector<std::string>& argv) {
  PluginMetadata metadata = plugin.GetMetadata();
  if (argv.size() == 2 && argv[1] == "SendMetadata") {
    std::string json = MetadataJson(metadata);
    // The caller flushes, and learns there whether the host got it all.
    std::fwrite(json.data(), 1, json.size(), stdout);
    return;
  }
  auto context = NewPluginContext(metadata.Name);
  std::vector<std::string> commandLine;
  if (!argv.empty()) commandLine.assign(argv.begin() + 1, argv.end());
  plugin.Run(*context, commandLine);
}

}  // namespace runtime
