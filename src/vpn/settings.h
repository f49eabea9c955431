// Every input a run takes from its environment, read once at the start of
// the process and passed down as plain values: the plug-in's own switches
// as they are set (each is checked where a command first needs it), and
// the others the run reads (trace, certificates, terminal, colour, locale,
// home directories, cf's temporary directory). Nothing else in the plug-in
// reads the environment.
#pragma once

#include <optional>
#include <string>

#include "runtime/files.h"
#include "terminal/color.h"

namespace vpn {

// The switches' names: "CF_", the root command, "_" and the switch
// (cli::GetCfEnvVarName), each written here alone.
inline constexpr const char* kEndpointVariable = "CF_VPN_ENDPOINT";
inline constexpr const char* kTimeoutVariable = "CF_VPN_TIMEOUT";
inline constexpr const char* kOutputVariable = "CF_VPN_OUTPUT";
inline constexpr const char* kColumnsVariable = "CF_VPN_COLUMNS";
inline constexpr const char* kWidthVariable = "CF_VPN_WIDTH";
// The pre-shared key of a new connection, and the new one of an update.
inline constexpr const char* kKeyVariable = "CF_VPN_PSK";
inline constexpr const char* kNewKeyVariable = "CF_VPN_NEW_PSK";
// Whether the trace is on, and where it goes.
inline constexpr const char* kTraceVariable = "ZELCORA_TRACE";
// The certificates of the authorities a service's must come from.
inline constexpr const char* kCertFileVariable = "SSL_CERT_FILE";
inline constexpr const char* kCertDirVariable = "SSL_CERT_DIR";
// The width of the terminal, as a shell tells it.
inline constexpr const char* kTerminalColumnsVariable = "COLUMNS";
// The colour decision.
inline constexpr const char* kColorVariable = "ZELCORA_COLOR";
inline constexpr const char* kNoColorVariable = "NO_COLOR";
inline constexpr const char* kTermVariable = "TERM";
// The locale: of the characters' width, and of the messages.
inline constexpr const char* kLcAllVariable = "LC_ALL";
inline constexpr const char* kLcCtypeVariable = "LC_CTYPE";
inline constexpr const char* kLcMessagesVariable = "LC_MESSAGES";
inline constexpr const char* kLangVariable = "LANG";
// The home directories (HOME is runtime::kHomeVariable, which its error names).
inline constexpr const char* kHomeDriveVariable = "HOMEDRIVE";
inline constexpr const char* kHomePathVariable = "HOMEPATH";
inline constexpr const char* kUserProfileVariable = "USERPROFILE";
inline constexpr const char* kHostHomeVariable = "ZELCORA_HOME";
inline constexpr const char* kCfHomeVariable = "CF_HOME";
// Where cf's trace is written.
inline constexpr const char* kTmpDirVariable = "TMPDIR";

struct Settings {
  // "" when unset.
  std::string endpoint;
  std::string timeout;
  std::string output;
  std::string columns;
  std::string width;
  // None when unset: a key set but empty is refused, an unset one asked for.
  std::optional<std::string> key;
  std::optional<std::string> new_key;
  std::string trace;
  std::string cert_file;
  std::string cert_dir;
  std::string terminal_columns;
  terminal::ColorVariables color;
  std::string lc_all;
  std::string lc_ctype;
  std::string lc_messages;
  std::string lang;
  runtime::HomeVariables home;
  std::string tmp_dir;
};

// Reads them from the environment.
Settings ReadSettings();

}  // namespace vpn
