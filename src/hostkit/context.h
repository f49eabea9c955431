// The plug-in context: a running command's view of the host's login state,
// and the one over the host's files that Start hands to a plug-in.
#pragma once

#include <memory>
#include <string>

#include "hostkit/settings.h"
#include "runtime/cf_config.h"
#include "runtime/files.h"
#include "runtime/records.h"

namespace hostkit {

using runtime::ErrorHandler;

// What a plug-in receives of the login state: the records as read.
using Organization = runtime::OrganizationFields;
using Space = runtime::SpaceFields;

class PluginContext {
 public:
  virtual ~PluginContext() = default;
  virtual std::string AccessToken() = 0;
  virtual std::string ApiEndpoint() = 0;
  virtual std::string ApiVersion() = 0;
  virtual std::string AuthenticationEndpoint() = 0;
  virtual Organization CurrentOrg() = 0;
  virtual Space CurrentSpace() = 0;
  virtual std::string DopplerEndpoint() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasOrganization() = 0;
  virtual bool HasSpace() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual std::string Locale() = 0;
  virtual std::string LoggregatorEndpoint() = 0;
  virtual PluginConfig& GetPluginConfig() = 0;  // PluginConfig()
  virtual std::string PluginDirectory() = 0;
  virtual std::string RefreshToken() = 0;
  // Accessors never return errors: a configuration failure goes here. The
  // default handler throws std::runtime_error with the message; the VPN
  // commands set their own, which keeps it as a plain error.
  virtual void SetErrorHandler(ErrorHandler handler) = 0;
  virtual std::string UaaEndpoint() = 0;
  virtual std::string UserEmail() = 0;
  virtual std::string UserGuid() = 0;
  virtual std::string Username() = 0;
};

// A context for the plug-in `plugin_name` over the files of `dirs`; loads
// nothing yet.
std::unique_ptr<PluginContext> NewPluginContext(const std::string& plugin_name,
                                                const runtime::HomeDirs& dirs);

}  // namespace hostkit
