// MultiCmd: the plug-in object the host contract names, an adapter from the
// contract (metadata, a command run with the host's context) to the
// commands.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/expected.h"
#include "hostkit/plugin.h"
#include "vpn/output_form.h"
#include "vpn/settings.h"

namespace vpn {

class MultiCmd : public hostkit::Plugin {
 public:
  // All are resolved once at the start of the process: the settings, the
  // output form of their CF_VPN_OUTPUT, and the Cloud Foundry file whose
  // tokens cf's trace must not show.
  MultiCmd(Settings settings, OutputChoice output, base::Expected<std::string> cf_file)
      : settings_(std::move(settings)), output_(std::move(output)), cf_file_(std::move(cf_file)) {}

  hostkit::PluginMetadata GetMetadata() override;
  // Runs one command line; returns its exit status.
  int Run(hostkit::PluginContext& context, const std::vector<std::string>& args) override;

 private:
  Settings settings_;
  OutputChoice output_;
  base::Expected<std::string> cf_file_;
};

}  // namespace vpn
