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

nlohmann::ordered_json Lifetime::ToJson() const {
  auto j = EmptyObject();
  PutIfSet(j, "units", units);
  PutIfSet(j, "value", value);
  return j;
}

nlohmann::ordered_json Dpd::ToJson() const {
  auto j = EmptyObject();
  PutIfSet(j, "action", actn);
  PutIfSet(j, "interval", interval);
  PutIfSet(j, "timeout", timeout);
  return j;
}

template <bool kUpdate>
nlohmann::ordered_json PolicyRecord<kUpdate>::ToJson() const {
  auto j = EmptyObject();
  PutName(j, name, kUpdate);
  PutIfSet(j, "description", description);
  PutIfSet(j, "encryption_algorithm", encryption);
  PutIfSet(j, "pfs", pfs);
  j["lifetime"] = lifetime.ToJson();
  PutIfSet(j, "gateway_name", gateway_name);
  PutIfSet(j, "auth_algorithm", auth_algorithm);
  return j;
}

template <bool kUpdate>
nlohmann::ordered_json GatewayRecord<kUpdate>::ToJson() const {
  auto j = EmptyObject();
  PutName(j, name, kUpdate);
  PutIfSet(j, "type", typ);
  PutIfSet(j, "space", space);
  PutIfSet(j, "connection_id", connection_id);
  return j;
}

template <bool kUpdate>
nlohmann::ordered_json ConnectionRecord<kUpdate>::ToJson() const {
  auto j = EmptyObject();
  PutName(j, name, kUpdate);
  PutIfSet(j, "admin_state", admin_state);
  PutIfSet(j, "description", description);
  PutIfSet(j, "ikepolicy_name", ike_pol_name);
  PutIfSet(j, "initiator", initiator);
  PutIfSet(j, "ipsecpolicy_name", ipsec_pol_name);
  PutIfSet(j, "mtu", mtu);
  PutIfSet(j, "peer_address", peer_addr);
  PutIfSet(j, "psk", psk);
  PutIfSet(j, "type", typ);
  if (!customer_subnets.empty()) j["customer_subnets"] = customer_subnets;
  j["dpd"] = dpd.ToJson();
  PutIfSet(j, "gateway_name", gateway_name);
  PutIfSet(j, "customer_gateway", customer_gateway);
  return j;
}

template struct PolicyRecord<false>;
template struct PolicyRecord<true>;
template struct GatewayRecord<false>;
template struct GatewayRecord<true>;
template struct ConnectionRecord<false>;
template struct ConnectionRecord<true>;

std::vector<std::string> SplitSubnets(std::string_view option) {
  constexpr std::string_view kTrim = "[]\"";
  size_t begin = option.find_first_not_of(kTrim);
  if (begin == std::string_view::npos) return {};
  size_t end = option.find_last_not_of(kTrim);
  return base::Split(option.substr(begin, end - begin + 1), ',');
}

std::string NormaliseAdminState(std::string_view option) {
  if (option == "up" || option == "true") return "UP";
  if (option == "down" || option == "false") return "DOWN";
  return std::string(option);
}

std::string PercentEncode(std::string_view text) {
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

std::string NameQuery(std::string_view name) { return "?name=" + PercentEncode(name); }

}  // namespace vpn
