#include "vpn/kinds.h"

#include "vpn/record_options.h"

namespace vpn {
namespace {

const std::array<Kind, 4> kKinds = {{
    {"ike", "ikes", "/ikepolicies", "ikepolicies", false, kIkeColumns, kIkeFieldsHide, "IKE was created.\n",
     "Error on creating ike: {{.Err}}\n", "IKE was updated.\n", "Error on updating ike: {{.ErrCode}}\n",
     PolicyCreateBody, PolicyUpdateBody},
    {"ipsec", "ipsecs", "/ipsecpolicies", "ipsecpolicies", false, kIpsecColumns, kIpsecFieldsHide,
     "IPSec was created.\n", "Error on creating ipsec: {{.Err}}\n", "IPSec was updated.\n",
     "Error on updating ipsec: {{.ErrCode}}\n", PolicyCreateBody, PolicyUpdateBody},
    {"connection", "connections", "/connections", "ipsec_site_connections", true, kConnectionColumns,
     kConnectionFieldsHide, "Connection was created.\n", "Error on creating connection: {{.Err}}\n",
     "Connection was updated.\n", "Error on updating connection: {{.ErrCode}}\n", ConnectionCreateBody,
     ConnectionUpdateBody},
    {"gateway", "gateways", "/gateways", "gateways", false, kGatewayColumns, kGatewayFieldsHide,
     "Gateway was created.\n", "Error on creating gateway: {{.Err}}\n", "Gateway was updated.\n",
     "Error on updating gateway: {{.ErrCode}}\n", GatewayCreateBody, GatewayUpdateBody},
}};

}  // namespace

const Kind* KindByTypeWord(std::string_view word) {
  for (const Kind& k : kKinds) {
    if (k.type_word == word) return &k;
  }
  return nullptr;
}

const Kind* KindByListWord(std::string_view word) {
  for (const Kind& k : kKinds) {
    if (k.list_word == word) return &k;
  }
  return nullptr;
}

}  // namespace vpn
