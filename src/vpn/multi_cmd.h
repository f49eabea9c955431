// MultiCmd: the plug-in object the host contract names, an adapter from the
// contract (metadata, a command run with the host's context) to the
// commands.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hostkit/plugin.h"
#include "vpn/output_form.h"

namespace vpn {

class MultiCmd : public hostkit::Plugin {
 public:
  explicit MultiCmd(OutputChoice output = ReadOutputForm()) : output_(std::move(output)) {}

  hostkit::PluginMetadata GetMetadata() override;
  // Runs one command line; returns its exit status.
  int Run(hostkit::PluginContext& context, const std::vector<std::string>& args) override;

 private:
  OutputChoice output_;
};

}  // namespace vpn
