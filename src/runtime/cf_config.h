// The Cloud Foundry tool's configuration file: the user's login state.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "base/expected.h"
#include "runtime/records.h"

namespace runtime {

// Where a configuration file's read or write failure goes; none drops it.
using ErrorHandler = std::function<void(const base::Error&)>;

// Reads the Cloud Foundry file (HomeDirs::cf_file) once, on first use. Keys match without regard to case; a
// file whose ConfigVersion is not 3, a missing file and an undecodable one all read as empty. Safe for use
// from several threads; the handler may run while the lock is held.
class CFConfig {
 public:
  // Without a path (no home directory), every read reports the error.
  CFConfig(base::Expected<std::string> path, ErrorHandler on_error);
  ~CFConfig();

  std::string AccessToken();
  std::string ApiEndpoint();  // "Target"
  std::string ApiVersion();
  std::string AuthorizationEndpoint();
  std::string LoggregatorEndpoint();  // "LoggregatorEndPoint"
  std::string UaaEndpoint();
  std::string RefreshToken();
  runtime::OrganizationFields OrganizationFields();
  runtime::SpaceFields SpaceFields();

  // Claims of the access token; all empty when it cannot be decoded.
  std::string Username();
  std::string UserEmail();
  std::string UserGuid();

  // Each setter writes the file back, keeping keys it does not know.
  void SetApiEndpoint(const std::string& endpoint);
  void SetAuthorizationEndpoint(const std::string& endpoint);
  void SetLoggregatorEndpoint(const std::string& endpoint);
  void SetDopplerEndpoint(const std::string& endpoint);
  void SetUaaEndpoint(const std::string& endpoint);
  void SetAccessToken(const std::string& token);
  void SetRefreshToken(const std::string& token);
  void SetOrganizationFields(const runtime::OrganizationFields& org);
  void SetSpaceFields(const runtime::SpaceFields& space);
  // Empties both tokens and resets the organisation and space.
  void ClearSession();

 private:
  struct Claims {
    std::string user_name;
    std::string email;
    std::string user_id;
  };

  void EnsureLoaded();
  base::Error LoadFile();
  std::string Text(std::string_view key);
  Claims TokenClaims();
  void Update(std::initializer_list<std::pair<std::string_view, nlohmann::ordered_json>> members);

  const std::string path_;
  const ErrorHandler on_error_;
  std::once_flag init_once_;
  std::shared_mutex lock_;
  std::unique_ptr<nlohmann::ordered_json> doc_;  // an object
  bool valid_ = false;                           // ConfigVersion is 3
  base::Error blocked_;  // no home directory, or the file exists but could not be read or decoded
};

}  // namespace runtime
