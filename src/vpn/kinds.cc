/*
 * Defines the static table of the four VPN object kinds and finds a kind by its word. Each row
 * pairs a command word and its plural with the collection path, the table columns and hidden keys,
 * the templates for create and update outcomes, and the members that build its request records. A
 * member with MemberRule::Nested points to another member array, so the lifetime and dpd records
 * are written inside the policy and connection records. The lookups scan the table and return a
 * pointer into it, valid for the whole run because the table has static storage.
 */
#include "vpn/kinds.h"

namespace vpn {
namespace {

// The members of the records, in the order they are written.
constexpr Member kLifetimeMembers[] = {
    {.key = "units", .option = Option::LifetimeUnits},
    {.key = "value", .option = Option::LifetimeValue},
};
// Written under the connection's "dpd" member in this order; each member maps straight to its
// option.
constexpr Member kDpdMembers[] = {
    {.key = "action", .option = Option::DpdAction},
    {.key = "interval", .option = Option::DpdInterval},
    {.key = "timeout", .option = Option::DpdTimeout},
};
// IKE and IPsec policies share one record.
constexpr Member kPolicyMembers[] = {
    {.key = "name", .rule = MemberRule::Name},
    {.key = "description", .option = Option::Description},
    {.key = "encryption_algorithm", .option = Option::Encryption},
    {.key = "pfs", .option = Option::Pfs},
    {.key = "lifetime", .rule = MemberRule::Nested, .nested = kLifetimeMembers},
    {.key = "gateway_name", .option = Option::Gateway},
    {.key = "auth_algorithm", .option = Option::AuthAlgorithm},
};
// The gateway's name comes through the Name rule, not from an option.
constexpr Member kGatewayMembers[] = {
    {.key = "name", .rule = MemberRule::Name},
    {.key = "type", .option = Option::Type},
    {.key = "space", .option = Option::Space},
    {.key = "connection_id", .option = Option::ConnectionId},
};
// admin_state and customer_subnets carry a rule besides their option, so their value is not
// written as given alone. The key member reads Option::Key under "psk".
constexpr Member kConnectionMembers[] = {
    {.key = "name", .rule = MemberRule::Name},
    {.key = "admin_state", .option = Option::AdminState, .rule = MemberRule::AdminState},
    {.key = "description", .option = Option::Description},
    {.key = "ikepolicy_name", .option = Option::IkePolicy},
    {.key = "initiator", .option = Option::Initiator},
    {.key = "ipsecpolicy_name", .option = Option::IpsecPolicy},
    {.key = "mtu", .option = Option::Mtu},
    {.key = "peer_address", .option = Option::PeerAddress},
    {.key = "psk", .option = Option::Key},
    {.key = "type", .option = Option::Type},
    {.key = "customer_subnets", .option = Option::Subnets, .rule = MemberRule::Subnets},
    {.key = "dpd", .rule = MemberRule::Nested, .nested = kDpdMembers},
    {.key = "gateway_name", .option = Option::Gateway},
    {.key = "customer_gateway", .option = Option::CustomerIp},
};

// The ike and ipsec rows share kPolicyMembers but differ in columns, hidden keys and texts. Every
// type word and list word is distinct, so a lookup matches at most one row. The create failures
// take {{.Err}} and the update failures take {{.ErrCode}}.
constexpr std::array<Kind, 4> kKinds = {{
    {.type_word = "ike",
     .list_word = "ikes",
     .collection_path = "/ikepolicies",
     .columns = kIkeColumns,
     .hidden = kIkeFieldsHide,
     .created = "IKE was created.\n",
     .create_failed = "Error on creating ike: {{.Err}}\n",
     .updated = "IKE was updated.\n",
     .update_failed = "Error on updating ike: {{.ErrCode}}\n",
     .members = kPolicyMembers},
    {.type_word = "ipsec",
     .list_word = "ipsecs",
     .collection_path = "/ipsecpolicies",
     .columns = kIpsecColumns,
     .hidden = kIpsecFieldsHide,
     .created = "IPSec was created.\n",
     .create_failed = "Error on creating ipsec: {{.Err}}\n",
     .updated = "IPSec was updated.\n",
     .update_failed = "Error on updating ipsec: {{.ErrCode}}\n",
     .members = kPolicyMembers},
    {.type_word = "connection",
     .list_word = "connections",
     .collection_path = "/connections",
     .columns = kConnectionColumns,
     .hidden = kConnectionFieldsHide,
     .created = "Connection was created.\n",
     .create_failed = "Error on creating connection: {{.Err}}\n",
     .updated = "Connection was updated.\n",
     .update_failed = "Error on updating connection: {{.ErrCode}}\n",
     .members = kConnectionMembers},
    {.type_word = "gateway",
     .list_word = "gateways",
     .collection_path = "/gateways",
     .columns = kGatewayColumns,
     .hidden = kGatewayFieldsHide,
     .created = "Gateway was created.\n",
     .create_failed = "Error on creating gateway: {{.Err}}\n",
     .updated = "Gateway was updated.\n",
     .update_failed = "Error on updating gateway: {{.ErrCode}}\n",
     .members = kGatewayMembers},
}};

}  // namespace

// This is an exact, case-sensitive comparison over the four rows: "ike" finds the first row, while
// "IKE" or "ikes" give nullptr.
const Kind* KindByTypeWord(std::string_view word) {
  for (const Kind& k : kKinds) {
    if (k.type_word == word) return &k;
  }
  return nullptr;
}

// Only plurals match here: "ikes" finds the ike row, while "ike" gives nullptr.
const Kind* KindByListWord(std::string_view word) {
  for (const Kind& k : kKinds) {
    if (k.list_word == word) return &k;
  }
  return nullptr;
}

}  // namespace vpn
