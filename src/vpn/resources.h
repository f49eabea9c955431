// The records sent to the VPN service, and the text forms of names and
// options that go into a request.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vpn {

struct lifetime {
  std::string Units;
  std::string Value;
  nlohmann::ordered_json ToJson() const;
};

struct dpd {
  std::string Actn;
  std::string Interval;
  std::string Timeout;
  nlohmann::ordered_json ToJson() const;
};

// Records are written with their keys in field order and every value a
// string; empty fields are left out except "name" of a create record and
// the nested records. An update record leaves out an empty "name" too.
template <bool kUpdate>
struct policyRecord {
  std::string Name;
  std::string Description;
  std::string Encryption;
  std::string Pfs;
  std::string Id;
  lifetime Lifetime;
  std::string Gateway_name;
  std::string Gateway_id;
  std::string Auth_algorithm;
  nlohmann::ordered_json ToJson() const;
};

template <bool kUpdate>
struct gatewayRecord {
  std::string Name;
  std::string Typ;
  std::string Space;
  std::string Id;
  std::string Connection_id;
  std::string Ike_id;
  std::string Ipsec_id;
  nlohmann::ordered_json ToJson() const;
};

template <bool kUpdate>
struct connectionRecord {
  std::string Name;
  std::string AdminState;
  std::string Description;
  std::string IkePolId;
  std::string IkePolName;
  std::string Initiator;
  std::string IpsecPolId;
  std::string IpsecPolName;
  std::string Mtu;
  std::string PeerAddr;
  std::string Psk;
  std::string Typ;
  std::string Id;
  std::vector<std::string> Customer_subnets;
  dpd Dpd;
  std::string Gateway_name;
  std::string Gateway_id;
  std::string Customer_gateway;
  nlohmann::ordered_json ToJson() const;
};

using ike = policyRecord<false>;
using ipsec = policyRecord<false>;
using gateway = gatewayRecord<false>;
using connection = connectionRecord<false>;
using ikeUpdate = policyRecord<true>;
using ipsecUpdate = policyRecord<true>;
using gatewayUpdate = gatewayRecord<true>;
using connectionUpdate = connectionRecord<true>;

// The subnets option: brackets and double quotes stripped from both ends,
// the rest cut at every ","; nothing left gives no list.
std::vector<std::string> splitSubnets(std::string_view option);

// "up"/"true" -> "UP", "down"/"false" -> "DOWN", anything else unchanged.
std::string normaliseAdminState(std::string_view option);

// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex).
std::string percentEncode(std::string_view text);

// "?name=" and the encoded name, the query that selects one object.
std::string nameQuery(std::string_view name);

}  // namespace vpn
