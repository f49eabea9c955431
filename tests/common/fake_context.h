// A host context with a fixed login state, for tests and fuzz targets.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "hostkit/context.h"

namespace test_support {

// A host context with a fixed login state. `onApiEndpoint`, when set, runs
// first when the endpoint is read (to raise a failure inside a command).
class FakeContext : public hostkit::PluginContext {
 public:
  std::string api_endpoint = "https://api.eu-de.zelcora.cloud";
  hostkit::Space space{"space-guid-1", "dev", false};
  std::function<void()> on_api_endpoint;

  std::string AccessToken() override { return "bearer from-config"; }
  std::string ApiEndpoint() override {
    if (on_api_endpoint) on_api_endpoint();
    return api_endpoint;
  }
  std::string ApiVersion() override { return "2.0"; }
  std::string AuthenticationEndpoint() override { return ""; }
  hostkit::Organization CurrentOrg() override { return {}; }
  hostkit::Space CurrentSpace() override { return space; }
  std::string DopplerEndpoint() override { return ""; }
  bool HasAPIEndpoint() override { return !api_endpoint.empty(); }
  bool HasOrganization() override { return true; }
  bool HasSpace() override { return true; }
  bool IsLoggedIn() override { return true; }
  std::string Locale() override { return "en_US"; }
  std::string LoggregatorEndpoint() override { return ""; }
  hostkit::PluginConfig& GetPluginConfig() override {
    throw std::logic_error("not used by the VPN commands");
  }
  std::string PluginDirectory() override { return ""; }
  std::string RefreshToken() override { return ""; }
  void SetErrorHandler(hostkit::ErrorHandler) override {}
  std::string UaaEndpoint() override { return ""; }
  std::string UserEmail() override { return ""; }
  std::string UserGuid() override { return ""; }
  std::string Username() override { return ""; }
};

}  // namespace test_support
