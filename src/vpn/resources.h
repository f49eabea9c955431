// The records sent to the VPN service, and the text forms of names and
// options that go into a request.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vpn {

struct Lifetime {
  std::string units;
  std::string value;
  nlohmann::ordered_json ToJson() const;
};

struct Dpd {
  std::string actn;
  std::string interval;
  std::string timeout;
  nlohmann::ordered_json ToJson() const;
};

// Records are written with their keys in field order and every value a
// string; empty fields are left out except "name" of a create record and
// the nested records. An update record leaves out an empty "name" too.
template <bool kUpdate>
struct PolicyRecord {
  std::string name;
  std::string description;
  std::string encryption;
  std::string pfs;
  Lifetime lifetime;
  std::string gateway_name;
  std::string auth_algorithm;
  nlohmann::ordered_json ToJson() const;
};

template <bool kUpdate>
struct GatewayRecord {
  std::string name;
  std::string typ;
  std::string space;
  std::string connection_id;
  nlohmann::ordered_json ToJson() const;
};

template <bool kUpdate>
struct ConnectionRecord {
  std::string name;
  std::string admin_state;
  std::string description;
  std::string ike_pol_name;
  std::string initiator;
  std::string ipsec_pol_name;
  std::string mtu;
  std::string peer_addr;
  std::string psk;
  std::string typ;
  std::vector<std::string> customer_subnets;
  Dpd dpd;
  std::string gateway_name;
  std::string customer_gateway;
  nlohmann::ordered_json ToJson() const;
};

using Ike = PolicyRecord<false>;
using Ipsec = PolicyRecord<false>;
using Gateway = GatewayRecord<false>;
using Connection = ConnectionRecord<false>;
using IkeUpdate = PolicyRecord<true>;
using IpsecUpdate = PolicyRecord<true>;
using GatewayUpdate = GatewayRecord<true>;
using ConnectionUpdate = ConnectionRecord<true>;

// The subnets option: brackets and double quotes stripped from both ends,
// the rest cut at every ","; nothing left gives no list.
std::vector<std::string> SplitSubnets(std::string_view option);

// "up"/"true" -> "UP", "down"/"false" -> "DOWN", anything else unchanged.
std::string NormaliseAdminState(std::string_view option);

// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex).
std::string PercentEncode(std::string_view text);

// "?name=" and the encoded name, the query that selects one object.
std::string NameQuery(std::string_view name);

}  // namespace vpn
