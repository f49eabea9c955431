#include "runtime/context.h"

#include "base/format.h"
#include "runtime/files.h"
#include "runtime/host_config.h"
#include "runtime/settings.h"

namespace runtime {
namespace {

// Everything a command knows of the host, fetched afresh on every call.
class pluginContext : public PluginContext {
 public:
  explicit pluginContext(const std::string& pluginName)
      : pluginPath_(PluginDir(pluginName)),
        pluginConfig_(std::make_unique<pluginConfigImpl>(JoinPath({pluginPath_, "config.json"}))),
        onError_([](const base::Error& err) { throw base::Abort(err.Message()); }),
        coreConfig_(NewCoreConfig([this](const base::Error& err) { Forward(err); })) {}

  // Each value from where it is kept: the login state of the Cloud Foundry
  // file, or the host's own file and what follows from it.
  std::string AccessToken() override { return login().AccessToken(); }
  std::string ApiEndpoint() override { return login().ApiEndpoint(); }
  std::string ApiVersion() override { return login().ApiVersion(); }
  std::string AuthenticationEndpoint() override { return login().AuthorizationEndpoint(); }
  Organization CurrentOrg() override { return login().OrganizationFields(); }
  Space CurrentSpace() override {
    SpaceFields fields = login().SpaceFields();
    return Space{fields.Guid, fields.Name, false};
  }
  std::string DopplerEndpoint() override { return coreConfig_->DopplerEndpoint(); }
  bool HasAPIEndpoint() override { return coreConfig_->HasAPIEndpoint(); }
  bool HasOrganization() override { return coreConfig_->HasOrganization(); }
  bool HasSpace() override { return coreConfig_->HasSpace(); }
  bool IsLoggedIn() override { return coreConfig_->IsLoggedIn(); }
  std::string Locale() override { return coreConfig_->Locale(); }
  std::string LoggregatorEndpoint() override { return login().LoggregatorEndpoint(); }
  PluginConfig& GetPluginConfig() override { return *pluginConfig_; }
  std::string PluginDirectory() override { return pluginPath_; }
  std::string RefreshToken() override { return login().RefreshToken(); }
  void SetErrorHandler(ErrorHandler handler) override { onError_ = std::move(handler); }
  std::string UaaEndpoint() override { return login().UaaEndpoint(); }
  std::string UserEmail() override { return login().UserEmail(); }
  std::string UserGuid() override { return login().UserGuid(); }
  std::string Username() override { return login().Username(); }

 private:
  CFConfig& login() { return coreConfig_->LoginState(); }

  // Looks at the handler current at the time of the error; none drops it.
  void Forward(const base::Error& err) {
    if (!onError_) return;
    onError_(base::Error::Wrap(base::Sprintf("Configuration error: %v", {err}), err));
  }

  const std::string pluginPath_;
  std::unique_ptr<pluginConfigImpl> pluginConfig_;
  ErrorHandler onError_;
  std::unique_ptr<coreConfig> coreConfig_;
};

}  // namespace

std::unique_ptr<PluginContext> NewPluginContext(const std::string& pluginName) {
  return std::make_unique<pluginContext>(pluginName);
}

}  // namespace runtime
