// The four kinds of object of the VPN service, one row each: everything
// the commands need to know of a kind. A new kind is one more row (and its
// record type in resources.h).
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

namespace vpn {

struct RecordOptions;

// What an answer holds: one object, or lists of objects under their keys.
enum class AnswerShape { Object, List };

// Columns of the tables, by kind, in display order.
inline constexpr std::array<std::string_view, 8> kOrderingIke = {
    "name",        "description",      "encryption_algorithm", "pfs",
    "ike_version", "negotiation_mode", "auth_algorithm",       "lifetime"};
inline constexpr std::array<std::string_view, 6> kOrderingIpsec = {
    "name", "description", "encryption_algorithm", "pfs", "auth_algorithm", "lifetime"};
inline constexpr std::array<std::string_view, 9> kOrderingConnection = {
    "name",           "description",      "gateway_ip", "status", "customer_gateway", "customer_subnets",
    "ikepolicy_name", "ipsecpolicy_name", "peer_id"};
inline constexpr std::array<std::string_view, 4> kOrderingGateway = {"name", "type", "gateway_ip", "subnets"};

// Keys removed from every answer object of the kind before it is shown.
inline constexpr std::array<std::string_view, 3> kIkeFieldsHide = {"gateway_uuid", "tenant_id", "id"};
inline constexpr std::array<std::string_view, 5> kIpsecFieldsHide = {
    "id", "encapsulation_mode", "gateway_uuid", "tenant_id", "transform_protocol"};
// The policy names stay: they are columns of the connection table.
inline constexpr std::array<std::string_view, 16> kConnectionFieldsHide = {
    "vpnservice_id",      "id",          "route_mode", "ipsecpolicy_id", "ikepolicy_id", "mtu",
    "tenant_id",          "auth_mode",   "dpd",        "gateway_id",     "psk",          "gateway_type",
    "gateway_private_ip", "admin_state", "initiator",  "gateway_name"};
inline constexpr std::array<std::string_view, 2> kGatewayFieldsHide = {"id", "space"};

struct Kind {
  std::string_view type_word;        // "ike"
  std::string_view list_word;        // "ikes"
  std::string_view collection_path;  // "/ikepolicies"
  std::string_view list_key;         // "ikepolicies", the key of the list answer

  // Its records carry a pre-shared key ("psk"), which may come from
  // CF_VPN_PSK or a prompt instead of the command line.
  bool takes_key;

  std::span<const std::string_view> columns;
  std::span<const std::string_view> hidden;
  // Rewrites an answer object before hiding, or nullptr; `inList` is true
  // for an element of a list answer.
  void (*reshape)(nlohmann::json& object, bool in_list);

  // Catalogue ids of the outcome of a change; the failures take the status
  // as {{.Err}} (create) and {{.ErrCode}} (update).
  std::string_view created;
  std::string_view create_failed;
  std::string_view updated;
  std::string_view update_failed;

  // The JSON bodies of create (named `name`) and update.
  nlohmann::ordered_json (*create_body)(const RecordOptions& options, const std::string& name);
  nlohmann::ordered_json (*update_body)(const RecordOptions& options);
};

// The kind of a type word or of a list word; nullptr for any other word.
const Kind* KindByTypeWord(std::string_view word);
const Kind* KindByListWord(std::string_view word);

}  // namespace vpn
