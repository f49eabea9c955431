#include "hostkit/plugin.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "base/format.h"

namespace hostkit {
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
  // The host reads what its own serializer writes: DEL and C1 stay as they are.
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
  out += "{\"Major\":" + std::to_string(v.major) + ",\"Minor\":" + std::to_string(v.minor) +
         ",\"Build\":" + std::to_string(v.build) + "}";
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

std::string VersionType::String() const { return base::Sprintf("%d.%d.%d", {major, minor, build}); }

// Written member by member in the host's order, without building a document.
std::string MetadataJson(const PluginMetadata& metadata) {
  std::string out = "{";
  AppendMember(out, "Name", metadata.name, true);
  AppendVersion(out, "Version", metadata.version);
  AppendVersion(out, "MinCliVersion", metadata.min_cli_version);
  AppendObjects(out, "Namespaces", metadata.namespaces, [&](const Namespace& ns) {
    AppendMember(out, "Name", ns.name, true);
    AppendMember(out, "Description", ns.description);
  });
  AppendObjects(out, "Commands", metadata.commands, [&](const Command& c) {
    AppendMember(out, "Namespace", c.name_space, true);
    AppendMember(out, "Name", c.name);
    AppendMember(out, "Alias", c.alias);
    AppendMember(out, "Description", c.description);
    AppendMember(out, "Usage", c.usage);
    if (!c.flags) {
      AppendKey(out, "Flags");
      out += "null";
      return;
    }
    AppendObjects(out, "Flags", *c.flags, [&](const Flag& f) {
      AppendMember(out, "Name", f.name, true);
      AppendMember(out, "Description", f.description);
      out += f.has_value ? ",\"HasValue\":true" : ",\"HasValue\":false";
    });
  });
  out += '}';
  return out;
}

int Start(Plugin& plugin, const std::vector<std::string>& argv, std::ostream& out,
          const runtime::HomeDirs& dirs) {
  PluginMetadata metadata = plugin.GetMetadata();
  if (argv.size() == 2 && argv[1] == "SendMetadata") {
    // The caller flushes, and learns there whether the host got it all.
    out << MetadataJson(metadata);
    return 0;
  }
  auto context = NewPluginContext(metadata.name, dirs);
  std::vector<std::string> command_line;
  if (!argv.empty()) command_line.assign(argv.begin() + 1, argv.end());
  return plugin.Run(*context, command_line);
}

}  // namespace hostkit
