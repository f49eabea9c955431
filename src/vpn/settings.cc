/*
 * Takes one snapshot of the process environment into a Settings value, each variable read under
 * the name constant declared for it; only the two pre-shared key variables keep whether they were
 * set at all.
 */
#include "vpn/settings.h"

#include <cstdlib>

#include "base/strings.h"

namespace vpn {
namespace {

// Gives no value only when the variable is absent; a variable set but empty gives an empty string,
// so a caller can refuse an empty key yet prompt for an unset one.
std::optional<std::string> EnvIfSet(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

// Designated initializers must follow the order in which Settings declares its fields, the nested
// colour and home groups included.
Settings ReadSettings() {
  return Settings{
      .endpoint = base::Env(kEndpointVariable),
      .timeout = base::Env(kTimeoutVariable),
      .output = base::Env(kOutputVariable),
      .columns = base::Env(kColumnsVariable),
      .width = base::Env(kWidthVariable),
      .key = EnvIfSet(kKeyVariable),
      .new_key = EnvIfSet(kNewKeyVariable),
      .trace = base::Env(kTraceVariable),
      .cert_file = base::Env(kCertFileVariable),
      .cert_dir = base::Env(kCertDirVariable),
      .terminal_columns = base::Env(kTerminalColumnsVariable),
      .color =
          {
              .zelcora_color = base::Env(kColorVariable),
              .no_color = base::Env(kNoColorVariable),
              .term = base::Env(kTermVariable),
          },
      .lc_all = base::Env(kLcAllVariable),
      .lc_ctype = base::Env(kLcCtypeVariable),
      .lc_messages = base::Env(kLcMessagesVariable),
      .lang = base::Env(kLangVariable),
      .home =
          {
              .home_drive = base::Env(kHomeDriveVariable),
              .home_path = base::Env(kHomePathVariable),
              .user_profile = base::Env(kUserProfileVariable),
              .home = base::Env(runtime::kHomeVariable),
              .zelcora_home = base::Env(kHostHomeVariable),
              .cf_home = base::Env(kCfHomeVariable),
          },
      .tmp_dir = base::Env(kTmpDirVariable),
  };
}

}  // namespace vpn
