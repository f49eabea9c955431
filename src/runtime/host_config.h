// The host configuration: the host's own file under .zelcora, and the login
// state read from the Cloud Foundry file.
#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/expected.h"
#include "runtime/cf_config.h"
#include "runtime/files.h"
#include "runtime/records.h"

namespace runtime {

// The record stored in the host's config.json, keys in this order.
struct ZelcoraConfigData {
  std::string cli_info_endpoint;
  std::string cli_download_page;
  std::string cli_latest_version;
  std::string min_cli_version;
  std::string min_recommended_cli_version;
  std::optional<std::vector<PluginRepo>> plugin_repos;  // null until set
  std::string locale;
  bool operator==(const ZelcoraConfigData&) const = default;
};

nlohmann::ordered_json ToJson(const ZelcoraConfigData& data);
// Fills `data` from a decoded file: keys in any letter case, unknown keys
// ignored. A member of the wrong type stays empty and is reported as the
// error, while every other member is still taken.
base::Error FromJson(const nlohmann::ordered_json& json, ZelcoraConfigData& data);

// The host configuration: the host's own file, loaded once, on the first
// host value asked for, and created with the default repository when
// missing; and beside it the login state of the Cloud Foundry file, which
// LoginState() reads. Failures go to the handler, which may run while the
// lock is held and must not call back into it.
class CoreConfig {
 public:
  // The host's file at `path` and the login state at `cf_file`. Without a
  // path (no home directory), every read of that file reports the error and
  // nothing is written to it.
  CoreConfig(base::Expected<std::string> path, base::Expected<std::string> cf_file, ErrorHandler err_handler);

  // The login state (API endpoint, tokens, organisation and space).
  CFConfig& LoginState() { return cf_; }

  // Values of the host's file.
  std::string CliDownloadPage();
  std::string CliInfoEndpoint();
  std::string CliLatestVersion();
  bool IsMinCliVersion(const std::string& version);
  std::string Locale();
  std::string MinCliVersion();
  std::string MinRecommendedCliVersion();
  std::pair<runtime::PluginRepo, bool> PluginRepo(const std::string& name);
  std::vector<runtime::PluginRepo> PluginRepos();

  // Facts derived from the login state.
  std::string DopplerEndpoint();
  bool HasAPIEndpoint();
  bool HasOrganization();
  bool HasSpace();
  bool IsLoggedIn();

  void SetCliInfoEndpoint(const std::string& endpoint);
  void SetCliDownloadPage(const std::string& url);
  void SetCliLatestVersion(const std::string& version);
  void SetMinCliVersion(const std::string& min_cli_version);
  void SetMinRecommendedCliVersion(const std::string& min_recommended_cli_version);
  // Appends, even when a repository of that name is already listed.
  void SetPluginRepo(const runtime::PluginRepo& repo);
  // Removes the first repository of that name (letter case aside).
  void UnSetPluginRepo(const std::string& repo_name);
  void SetLocale(const std::string& locale);

 private:
  void EnsureLoaded();
  base::Error LoadFile();
  template <typename Field>
  Field Read(Field ZelcoraConfigData::*field);
  template <typename Change>
  void Write(Change change);

  std::once_flag init_once_;
  ErrorHandler on_error_;
  std::shared_mutex lock_;
  ZelcoraConfigData data_;
  DiskPersistor persistor_;
  CFConfig cf_;
  base::Error blocked_;  // no home directory, or the file exists but could not be read or decoded
};

// Over the files of `dirs`: host_dir/config.json and cf_file.
std::unique_ptr<CoreConfig> NewCoreConfig(const HomeDirs& dirs, ErrorHandler err_handler);

// The read-only view the host's contract names: the same object, whose
// setters a reader leaves alone.
using Reader = CoreConfig;

}  // namespace runtime
