// The four kinds of object of the VPN service, one row each: everything
// the commands need to know of a kind. A new kind is one more row, with its
// columns and the members of its record.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "answer/display.h"
#include "vpn/resources.h"

namespace vpn {

using answer::CellRule;
using answer::Column;

// The gateway types a gateway's subnets are kept under, one entry each.
inline constexpr std::string_view kGatewaySingleContainers = "allSingleContainers";
inline constexpr std::string_view kGatewayContainerGroups = "allContainerGroups";
inline constexpr std::array<std::string_view, 2> kGatewayTypes = {kGatewaySingleContainers,
                                                                  kGatewayContainerGroups};

// Columns of the tables, by kind, in display order.
inline constexpr std::array<Column, 8> kIkeColumns = {{{"name"},
                                                       {"description"},
                                                       {"encryption_algorithm"},
                                                       {"pfs"},
                                                       {"ike_version"},
                                                       {"negotiation_mode"},
                                                       {"auth_algorithm"},
                                                       {"lifetime", CellRule::ValueMember}}};
inline constexpr std::array<Column, 6> kIpsecColumns = {{{"name"},
                                                         {"description"},
                                                         {"encryption_algorithm"},
                                                         {"pfs"},
                                                         {"auth_algorithm"},
                                                         {"lifetime", CellRule::ValueMember}}};
inline constexpr std::array<Column, 9> kConnectionColumns = {{{"name"},
                                                              {"description"},
                                                              {"gateway_ip"},
                                                              {"status"},
                                                              {"customer_gateway"},
                                                              {"customer_subnets"},
                                                              {"ikepolicy_name"},
                                                              {"ipsecpolicy_name"},
                                                              {"peer_id"}}};
inline constexpr std::array<Column, 4> kGatewayColumns = {
    {{"name"}, {"type"}, {"gateway_ip"}, {"subnets", CellRule::EntryForType, kGatewayTypes}}};

// Keys of answer objects that are never shown.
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

  std::span<const Column> columns;
  // Keys that do not count as entries of an answer object: one with fewer
  // than two other entries shows no table.
  std::span<const std::string_view> hidden;

  // Catalogue ids of the outcome of a change; the failures take the status
  // as {{.Err}} (create) and {{.ErrCode}} (update).
  std::string_view created;
  std::string_view create_failed;
  std::string_view updated;
  std::string_view update_failed;

  // The members of its create and update records, in the order they are
  // written. A record that sends the pre-shared key (SendsKey) takes it from
  // CF_VPN_PSK or a prompt when the command line gives none.
  std::span<const Member> members;

  // What its tables show.
  answer::Layout ToLayout() const { return {columns, hidden}; }
};

// The kind of a type word or of a list word; nullptr for any other word.
const Kind* KindByTypeWord(std::string_view word);
const Kind* KindByListWord(std::string_view word);

}  // namespace vpn
