// The host configuration: the host's own file under .zelcora, and the login
// state read from the Cloud Foundry file.
#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "runtime/cf_config.h"
#include "runtime/files.h"
#include "runtime/plugin.h"
#include "runtime/records.h"

namespace runtime {

// The record stored in the host's config.json, keys in this order.
struct ZelcoraConfigData {
  std::string CliInfoEndpoint;
  std::string CliDownloadPage;
  std::string CliLatestVersion;
  std::string MinCliVersion;
  std::string MinRecommendedCliVersion;
  std::optional<std::vector<PluginRepo>> PluginRepos;  // null until set
  std::string Locale;
  bool operator==(const ZelcoraConfigData&) const = default;
};

nlohmann::ordered_json ToJson(const ZelcoraConfigData& data);
// Fills `data` from a decoded file: keys in any letter case, unknown keys
// ignored. A member of the wrong type stays empty and is reported as the
// error, while every other member is still taken.
base::Error FromJson(const nlohmann::ordered_json& json, ZelcoraConfigData& data);

// The read-only view of the host configuration.
class Reader {
 public:
  virtual ~Reader() = default;
  virtual std::string AccessToken() = 0;
  virtual std::string ApiEndpoint() = 0;
  virtual std::string ApiVersion() = 0;
  virtual std::string AuthenticationEndpoint() = 0;
  virtual std::string CliDownloadPage() = 0;
  virtual std::string CliInfoEndpoint() = 0;
  virtual std::string CliLatestVersion() = 0;
  virtual std::string DopplerEndpoint() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasOrganization() = 0;
  virtual bool HasSpace() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual bool IsMinCliVersion(const std::string& version) = 0;
  virtual std::string Locale() = 0;
  virtual std::string LoggregatorEndpoint() = 0;
  virtual std::string MinCliVersion() = 0;
  virtual std::string MinRecommendedCliVersion() = 0;
  virtual runtime::OrganizationFields OrganizationFields() = 0;
  virtual std::pair<runtime::PluginRepo, bool> PluginRepo(const std::string& name) = 0;
  virtual std::vector<runtime::PluginRepo> PluginRepos() = 0;
  virtual std::string RefreshToken() = 0;
  virtual runtime::SpaceFields SpaceFields() = 0;
  virtual std::string UaaEndpoint() = 0;
  virtual std::string UserEmail() = 0;
  virtual std::string UserGuid() = 0;
  virtual std::string Username() = 0;
};

// Loads the host file once, on the first host value asked for, creating it
// with the default repository when missing. Failures go to the handler,
// which may run while the lock is held and must not call back into it.
class coreConfig : public Reader {
 public:
  coreConfig(std::string path, ErrorHandler errHandler);

  std::string AccessToken() override;
  std::string ApiEndpoint() override;
  std::string ApiVersion() override;
  std::string AuthenticationEndpoint() override;
  std::string CliDownloadPage() override;
  std::string CliInfoEndpoint() override;
  std::string CliLatestVersion() override;
  std::string DopplerEndpoint() override;
  bool HasAPIEndpoint() override;
  bool HasOrganization() override;
  bool HasSpace() override;
  bool IsLoggedIn() override;
  bool IsMinCliVersion(const std::string& version) override;
  std::string Locale() override;
  std::string LoggregatorEndpoint() override;
  std::string MinCliVersion() override;
  std::string MinRecommendedCliVersion() override;
  runtime::OrganizationFields OrganizationFields() override;
  std::pair<runtime::PluginRepo, bool> PluginRepo(const std::string& name) override;
  std::vector<runtime::PluginRepo> PluginRepos() override;
  std::string RefreshToken() override;
  runtime::SpaceFields SpaceFields() override;
  std::string UaaEndpoint() override;
  std::string UserEmail() override;
  std::string UserGuid() override;
  std::string Username() override;

  void SetApiEndpoint(const std::string& endpoint);
  void SetAuthenticationEndpoint(const std::string& endpoint);
  void SetLoggregatorEndpoint(const std::string& endpoint);
  void SetDopplerEndpoint(const std::string& endpoint);
  void SetUaaEndpoint(const std::string& endpoint);
  void SetAccessToken(const std::string& token);
  void SetRefreshToken(const std::string& token);
  void SetOrganizationFields(const runtime::OrganizationFields& org);
  void SetSpaceFields(const runtime::SpaceFields& space);
  void ClearSession();
  void SetCliInfoEndpoint(const std::string& endpoint);
  void SetCliDownloadPage(const std::string& url);
  void SetCliLatestVersion(const std::string& version);
  void SetMinCliVersion(const std::string& minCliVersion);
  void SetMinRecommendedCliVersion(const std::string& minRecommendedCliVersion);
  // Appends, even when a repository of that name is already listed.
  void SetPluginRepo(const runtime::PluginRepo& repo);
  // Removes the first repository of that name (letter case aside).
  void UnSetPluginRepo(const std::string& repoName);
  void SetLocale(const std::string& locale);

 private:
  void EnsureLoaded();
  base::Error LoadFile();
  template <typename Field>
  Field Read(Field ZelcoraConfigData::*field);
  template <typename Change>
  void Write(Change change);

  std::once_flag initOnce_;
  ErrorHandler onError_;
  std::shared_mutex lock_;
  ZelcoraConfigData data_;
  DiskPersistor persistor_;
  CFConfig cf_;
  base::Error blocked_;  // the file exists but could not be read or decoded
};

// Over ConfigFilePath() and the default Cloud Foundry file.
std::unique_ptr<coreConfig> NewCoreConfig(ErrorHandler errHandler);
std::unique_ptr<coreConfig> NewCoreConfigFromPath(const std::string& path, ErrorHandler errHandler);

}  // namespace runtime
