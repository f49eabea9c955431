#include "vpn/resources.h"

#include "base/strings.h"

namespace vpn {
namespace {

void PutIfSet(nlohmann::ordered_json& j, const char* key, const std::string& value) {
  if (!value.empty()) j[key] = value;
}

// An object even when nothing is set, so nested records always appear.
nlohmann::ordered_json EmptyObject() { return nlohmann::ordered_json::object(); }

void PutName(nlohmann::ordered_json& j, const std::string& name, bool update) {
  if (!update || !name.empty()) j["name"] = name;
}

}  // namespace

nlohmann::ordered_json lifetime::ToJson() const {
  auto j = EmptyObject();
  PutIfSet(j, "units", Units);
  PutIfSet(j, "value", Value);
  return j;
}

nlohmann::ordered_json dpd::ToJson() const {
  auto j = EmptyObject();
  PutIfSet(j, "action", Actn);
  PutIfSet(j, "interval", Interval);
  PutIfSet(j, "timeout", Timeout);
  return j;
}

template <bool kUpdate>
nlohmann::ordered_json policyRecord<kUpdate>::ToJson() const {
  auto j = EmptyObject();
  PutName(j, Name, kUpdate);
  PutIfSet(j, "description", Description);
  PutIfSet(j, "encryption_algorithm", Encryption);
  PutIfSet(j, "pfs", Pfs);
  PutIfSet(j, "id", Id);
  j["lifetime"] = Lifetime.ToJson();
  PutIfSet(j, "gateway_name", Gateway_name);
  PutIfSet(j, "gateway_id", Gateway_id);
  PutIfSet(j, "auth_algorithm", Auth_algorithm);
  return j;
}

template <bool kUpdate>
nlohmann::ordered_json gatewayRecord<kUpdate>::ToJson() const {
  auto j = EmptyObject();
  PutName(j, Name, kUpdate);
  PutIfSet(j, "type", Typ);
  PutIfSet(j, "space", Space);
  PutIfSet(j, "id", Id);
  PutIfSet(j, "connection_id", Connection_id);
  PutIfSet(j, "ike_id", Ike_id);
  PutIfSet(j, "ipsec_id", Ipsec_id);
  return j;
}

template <bool kUpdate>
nlohmann::ordered_json connectionRecord<kUpdate>::ToJson() const {
  auto j = EmptyObject();
  PutName(j, Name, kUpdate);
  PutIfSet(j, "admin_state", AdminState);
  PutIfSet(j, "description", Description);
  PutIfSet(j, "ikepolicy_id", IkePolId);
  PutIfSet(j, "ikepolicy_name", IkePolName);
  PutIfSet(j, "initiator", Initiator);
  PutIfSet(j, "ipsecpolicy_id", IpsecPolId);
  PutIfSet(j, "ipsecpolicy_name", IpsecPolName);
  PutIfSet(j, "mtu", Mtu);
  PutIfSet(j, "peer_address", PeerAddr);
  PutIfSet(j, "psk", Psk);
  PutIfSet(j, "type", Typ);
  PutIfSet(j, "id", Id);
  if (!Customer_subnets.empty()) j["customer_subnets"] = Customer_subnets;
  j["dpd"] = Dpd.ToJson();
  PutIfSet(j, "gateway_name", Gateway_name);
  PutIfSet(j, "gateway_id", Gateway_id);
  PutIfSet(j, "customer_gateway", Customer_gateway);
  return j;
}

template struct policyRecord<false>;
template struct policyRecord<true>;
template struct gatewayRecord<false>;
template struct gatewayRecord<true>;
template struct connectionRecord<false>;
template struct connectionRecord<true>;

std::vector<std::string> splitSubnets(std::string_view option) {
  constexpr std::string_view kTrim = "[]\"";
  size_t begin = option.find_first_not_of(kTrim);
  if (begin == std::string_view::npos) return {};
  size_t end = option.find_last_not_of(kTrim);
  return base::Split(option.substr(begin, end - begin + 1), ',');
}

std::string normaliseAdminState(std::string_view option) {
  if (option == "up" || option == "true") return "UP";
  if (option == "down" || option == "false") return "DOWN";
  return std::string(option);
}

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                      b == '-' || b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string nameQuery(std::string_view name) { return "?name=" + percentEncode(name); }

}  // namespace vpn
