/*
 * Holds a fixed list of twenty vpn commands and serves it three ways: the usage line of one
 * command by exact name, the names in table order, and the plug-in metadata the host reads. Each
 * entry is a name, a one-line description and a usage line. All three functions walk the same
 * constexpr array, so adding a command means adding one entry there and raising the size in the
 * array's type to match.
 */
#include "vpn/catalog.h"

#include <array>

#include "base/version.h"
#include "i18n/translate.h"

namespace vpn {
namespace {

// One catalogue row; all three members point at string literals with static storage, so they stay
// valid for the whole program.
struct Entry {
  const char* name;
  const char* description;
  const char* usage;
};

// This order is the order CommandNames returns and the order commands go into the metadata;
// descriptions are translated when Metadata runs, while usage lines are used exactly as written.
constexpr std::array<Entry, 20> kCommands = {{
    {"ike-create", "Create a ike policy",
     "zelcora vpn ike-create NAME -g GATEWAY [-d DESCRIPTION] [-pfs PFS] [-e ENCRYPTION] [-lv "
     "LIFETIME(SECONDS)]"},
    {"ipsec-create", "Create an IPSec policy",
     "zelcora vpn ipsec-create NAME -g GATEWAY [-d DESCRIPTION] [-pfs PFS] [-e ENCRYPTION] [-lv "
     "LIFETIME(SECONDS)]"},
    {"connection-create", "Create a connection",
     "zelcora vpn connection-create NAME -g GATEWAY -k PRESHARED_KEY -subnets "
     "[\"192.168.10.0/24\",\"1.1.1.0/24\"] -cip CUSTOMER_GATEWAY_IP [-d DESCRIPTION] [-peer_id PEER_ID] "
     "[-admin_state UP_DOWN] [-dpd-action TIMEOUT_ACTION] [-gateway_ip GATEWAY_IP] [-i INITIATOR] "
     "[-dpd-timeout TIMEOUT] [-dpd-interval TIME_INTERVAL] [-ike IKE_POLICY] [-ipsec IPSEC_POLICY]"},
    {"gateway-create", "Create a gateway",
     "zelcora vpn gateway-create NAME -t TYPE [-gateway_ip GATEWAY_IP] [-subnets SUBNETS]"},
    {"ikes", "List all ike policies", "zelcora vpn ikes"},
    {"ipsecs", "List all IPSec policies", "zelcora vpn ipsecs"},
    {"connections", "List all connections", "zelcora vpn connections"},
    {"gateways", "List all gateways", "zelcora vpn gateways"},
    {"ike", "View a ike policy", "zelcora vpn ike NAME"},
    {"ipsec", "View an IPSec policy", "zelcora vpn ipsec NAME"},
    {"connection", "View a connection", "zelcora vpn connection NAME"},
    {"gateway", "View a gateway", "zelcora vpn gateway NAME"},
    {"ike-delete", "Delete a ike policy", "zelcora vpn ike-delete"},
    {"ipsec-delete", "Delete an IPSec policy", "zelcora vpn ipsec-delete"},
    {"connection-delete", "Delete a connection", "zelcora vpn connection-delete"},
    {"gateway-delete", "Delete a gateway", "zelcora vpn gateway-delete"},
    {"ike-update", "Update a ike policy",
     "zelcora vpn ike-update NAME [-n NAME] [-g GATEWAY] [-d DESCRIPTION] [-pfs PFS] [-e ENCRYPTION] [-lv "
     "LIFETIME(SECONDS)]"},
    {"ipsec-update", "Update an IPSec policy",
     "zelcora vpn ipsec-update NAME [-n NAME] [-g GATEWAY] [-d DESCRIPTION] [-pfs PFS] [-e ENCRYPTION] [-lv "
     "LIFETIME(SECONDS)]"},
    {"connection-update", "Update a connection",
     "zelcora vpn connection-update NAME [-n NAME] [-g GATEWAY] [-k PRESHARED_KEY] [-cip "
     "CUSTOMER_GATEWAY_IP] "
     "-subnets [\"192.168.10.0/24\",\"1.1.1.0/24\"] [-i INITIATOR] [-d DESCRIPTION] [-peer_id PEER_ID] "
     "[-admin_state UP_DOWN] [-dpd-action TIMEOUT_ACTION] [-gateway_ip GATEWAY_IP] [-dpd-timeout TIMEOUT] "
     "[-dpd-interval TIME_INTERVAL] [-ike IKE_POLICY] [-ipsec IPSEC_POLICY]"},
    {"gateway-update", "Update a gateway",
     "zelcora vpn gateway-update NAME [-n NAME] [-t TYPE] [-gateway_ip GATEWAY_IP] [-subnets SUBNETS]"},
}};

}  // namespace

// Compares by string contents, and the first matching row wins: "ikes" returns the third column of
// that row, while an unknown or empty name returns nullopt.
std::optional<std::string> CommandUsage(std::string_view name) {
  for (const auto& e : kCommands) {
    if (e.name == name) return std::string(e.usage);
  }
  return std::nullopt;
}

// The views point into the static literals, so the caller may keep them indefinitely; reserve
// sizes the vector once for all twenty entries.
std::vector<std::string_view> CommandNames() {
  std::vector<std::string_view> names;
  names.reserve(kCommands.size());
  for (const auto& e : kCommands) names.emplace_back(e.name);
  return names;
}

// Builds a new metadata value on every call; the plug-in's version comes from base's constants,
// while the minimum host version is fixed at 0.2.0.
hostkit::PluginMetadata Metadata() {
  hostkit::PluginMetadata metadata;
  metadata.name = "vpn";
  metadata.version = {base::kVersionMajor, base::kVersionMinor, base::kVersionPatch};
  metadata.min_cli_version = {0, 2, 0};
  // There is one namespace, vpn, and every command below is filed under it.
  metadata.namespaces.push_back({"vpn", i18n::T("Zelcora CLI plugin for VPN as a service.")});
  metadata.commands.reserve(kCommands.size());
  for (const auto& e : kCommands) {
    // In order: the namespace, the command name, an empty string, the translated description, the
    // raw usage line, and no value for the last optional field.
    metadata.commands.push_back({"vpn", e.name, "", i18n::T(e.description), e.usage, std::nullopt});
  }
  return metadata;
}

}  // namespace vpn
