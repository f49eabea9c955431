#include "hostkit/context.h"

#include "base/format.h"
#include "hostkit/settings.h"
#include "runtime/files.h"
#include "runtime/host_config.h"

namespace hostkit {
namespace {

// Without a home directory there is no plug-in directory: an empty path,
// which names no file, rather than one relative to the current directory.
std::string PathOrNone(const base::Expected<std::string>& path) { return path ? *path : std::string(); }

// Everything a command knows of the host, fetched afresh on every call.
class HostContext : public PluginContext {
 public:
  // The run's one look-up of the home directory serves the plug-in's
  // directory and both configuration files alike.
  HostContext(const std::string& plugin_name, const runtime::HomeDirs& dirs)
      : plugin_path_(PathOrNone(runtime::PluginDir(dirs.host_dir, plugin_name))),
        plugin_config_(std::make_unique<PluginConfigImpl>(
            plugin_path_.empty() ? std::string() : runtime::JoinPath({plugin_path_, "config.json"}))),
        on_error_([](const base::Error& err) { throw std::runtime_error(err.Message()); }),
        core_config_(runtime::NewCoreConfig(dirs, [this](const base::Error& err) { Forward(err); })) {}

  // Each value from where it is kept: the login state of the Cloud Foundry
  // file, or the host's own file and what follows from it.
  std::string AccessToken() override { return Login().AccessToken(); }
  std::string ApiEndpoint() override { return Login().ApiEndpoint(); }
  std::string ApiVersion() override { return Login().ApiVersion(); }
  std::string AuthenticationEndpoint() override { return Login().AuthorizationEndpoint(); }
  Organization CurrentOrg() override { return Login().OrganizationFields(); }
  Space CurrentSpace() override {
    runtime::SpaceFields fields = Login().SpaceFields();
    return Space{fields.guid, fields.name, false};
  }
  std::string DopplerEndpoint() override { return core_config_->DopplerEndpoint(); }
  bool HasAPIEndpoint() override { return core_config_->HasAPIEndpoint(); }
  bool HasOrganization() override { return core_config_->HasOrganization(); }
  bool HasSpace() override { return core_config_->HasSpace(); }
  bool IsLoggedIn() override { return core_config_->IsLoggedIn(); }
  std::string Locale() override { return core_config_->Locale(); }
  std::string LoggregatorEndpoint() override { return Login().LoggregatorEndpoint(); }
  PluginConfig& GetPluginConfig() override { return *plugin_config_; }
  std::string PluginDirectory() override { return plugin_path_; }
  std::string RefreshToken() override { return Login().RefreshToken(); }
  void SetErrorHandler(ErrorHandler handler) override { on_error_ = std::move(handler); }
  std::string UaaEndpoint() override { return Login().UaaEndpoint(); }
  std::string UserEmail() override { return Login().UserEmail(); }
  std::string UserGuid() override { return Login().UserGuid(); }
  std::string Username() override { return Login().Username(); }

 private:
  runtime::CFConfig& Login() { return core_config_->LoginState(); }

  // Looks at the handler current at the time of the error; none drops it.
  void Forward(const base::Error& err) {
    if (!on_error_) return;
    on_error_(base::Error::Wrap(base::Sprintf("Configuration error: %v", {err}), err));
  }

  const std::string plugin_path_;
  std::unique_ptr<PluginConfigImpl> plugin_config_;
  ErrorHandler on_error_;
  std::unique_ptr<runtime::CoreConfig> core_config_;
};

}  // namespace

std::unique_ptr<PluginContext> NewPluginContext(const std::string& plugin_name,
                                                const runtime::HomeDirs& dirs) {
  return std::make_unique<HostContext>(plugin_name, dirs);
}

}  // namespace hostkit
