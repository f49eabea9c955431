// The plug-in's description for the host: name, versions, the vpn namespace
// and its twenty commands with their usage lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/plugin.h"

namespace vpn {

hostkit::PluginMetadata Metadata();

// The usage line of the command the host names `name` ("ike-create").
std::optional<std::string> CommandUsage(std::string_view name);

// The names of the commands, in the catalogue's order.
std::vector<std::string_view> CommandNames();

}  // namespace vpn
