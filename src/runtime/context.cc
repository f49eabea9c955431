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

  std::string AccessToken() override { return coreConfig_->AccessToken(); }
  std::string ApiEndpoint() override { return coreConfig_->ApiEndpoint(); }
  std::string ApiVersion() override { return coreConfig_->ApiVersion(); }
  std::string AuthenticationEndpoint() override { return coreConfig_->AuthenticationEndpoint(); }
  Organization CurrentOrg() override { return coreConfig_->OrganizationFields(); }
  Space CurrentSpace() override {
    SpaceFields fields = coreConfig_->SpaceFields();
    return Space{fields.Guid, fields.Name, false};
  }
  std::string DopplerEndpoint() override { return coreConfig_->DopplerEndpoint(); }
  bool HasAPIEndpoint() override { return coreConfig_->HasAPIEndpoint(); }
  bool HasOrganization() override { return coreConfig_->HasOrganization(); }
  bool HasSpace() override { return coreConfig_->HasSpace(); }
  bool IsLoggedIn() override { return coreConfig_->IsLoggedIn(); }
  std::string Locale() override { return coreConfig_->Locale(); }
  std::string LoggregatorEndpoint() override { return coreConfig_->LoggregatorEndpoint(); }
  PluginConfig& GetPluginConfig() override { return *pluginConfig_; }
  std::string PluginDirectory() override { return pluginPath_; }
  std::string RefreshToken() override { return coreConfig_->RefreshToken(); }
  void SetErrorHandler(ErrorHandler handler) override { onError_ = std::move(handler); }
  std::string UaaEndpoint() override { return coreConfig_->UaaEndpoint(); }
  std::string UserEmail() override { return coreConfig_->UserEmail(); }
  std::string UserGuid() override { return coreConfig_->UserGuid(); }
  std::string Username() override { return coreConfig_->Username(); }

 private:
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
