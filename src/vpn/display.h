// The answer display: hide_fields trims a service answer, then printTable
// or printTable_list shows it as a result table.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vpn {

// Columns of the tables, by object type, in display order.
inline constexpr std::array<std::string_view, 8> orderingIke = {
    "name",        "description",      "encryption_algorithm", "pfs",
    "ike_version", "negotiation_mode", "auth_algorithm",       "lifetime"};
inline constexpr std::array<std::string_view, 6> orderingIpsec = {
    "name", "description", "encryption_algorithm", "pfs", "auth_algorithm", "lifetime"};
inline constexpr std::array<std::string_view, 9> orderingConnection = {
    "name",           "description",      "gateway_ip", "status", "customer_gateway", "customer_subnets",
    "ikepolicy_name", "ipsecpolicy_name", "peer_id"};
inline constexpr std::array<std::string_view, 4> orderingGateway = {"name", "type", "gateway_ip", "subnets"};

// Keys removed from every answer object of the type before it is shown.
inline constexpr std::array<std::string_view, 3> ikeFieldsHide = {"gateway_uuid", "tenant_id", "id"};
inline constexpr std::array<std::string_view, 5> ipsecFieldsHide = {
    "id", "encapsulation_mode", "gateway_uuid", "tenant_id", "transform_protocol"};
// The policy names stay: they are columns of the connection table.
inline constexpr std::array<std::string_view, 16> connectionFieldsHide = {
    "vpnservice_id",      "id",          "route_mode", "ipsecpolicy_id", "ikepolicy_id", "mtu",
    "tenant_id",          "auth_mode",   "dpd",        "gateway_id",     "psk",          "gateway_type",
    "gateway_private_ip", "admin_state", "initiator",  "gateway_name"};
inline constexpr std::array<std::string_view, 2> gatewayFieldsHide = {"id", "space"};

// The column list of the type; a type outside the four gives {"error"}.
std::vector<std::string> columnsFor(std::string_view objType);
// The hide list of the type; empty for a type outside the four.
std::span<const std::string_view> hiddenFor(std::string_view objType);

// Removes and rewrites keys in place. listFlag 1: `mapVal` holds lists of
// objects; otherwise it is one object.
nlohmann::json& hide_fields(nlohmann::json& mapVal, int listFlag, const std::string& objType);

// One object as a one-row table; nothing when it has fewer than two entries.
void printTable(const nlohmann::json& mapVal, const std::string& objType);

// Every list held by the answer as one table with a row per object.
void printTable_list(const nlohmann::json& nestedMaps, const std::string& objType);

}  // namespace vpn
