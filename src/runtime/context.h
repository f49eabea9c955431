// The plug-in context over the host's login state.
#pragma once

#include <memory>
#include <string>

#include "runtime/plugin.h"

namespace runtime {

// A context for the plug-in `pluginName`; loads nothing yet.
std::unique_ptr<PluginContext> NewPluginContext(const std::string& plugin_name);

}  // namespace runtime
