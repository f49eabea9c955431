#include "vpn/kinds.h"

#include "vpn/display.h"
#include "vpn/record_options.h"

namespace vpn {
namespace {

const std::array<Kind, 4> kKinds = {{
    {"ike", "ikes", "/ikepolicies", "ikepolicies", false, orderingIke, ikeFieldsHide, nullptr,
     "IKE was created.\n", "Error on creating ike: {{.Err}}\n", "IKE was updated.\n",
     "Error on updating ike: {{.ErrCode}}\n", policyCreateBody, policyUpdateBody},
    {"ipsec", "ipsecs", "/ipsecpolicies", "ipsecpolicies", false, orderingIpsec, ipsecFieldsHide, nullptr,
     "IPSec was created.\n", "Error on creating ipsec: {{.Err}}\n", "IPSec was updated.\n",
     "Error on updating ipsec: {{.ErrCode}}\n", policyCreateBody, policyUpdateBody},
    {"connection", "connections", "/connections", "ipsec_site_connections", true, orderingConnection,
     connectionFieldsHide, nullptr, "Connection was created.\n", "Error on creating connection: {{.Err}}\n",
     "Connection was updated.\n", "Error on updating connection: {{.ErrCode}}\n", connectionCreateBody,
     connectionUpdateBody},
    {"gateway", "gateways", "/gateways", "gateways", false, orderingGateway, gatewayFieldsHide,
     reshapeGatewaySubnets, "Gateway was created.\n", "Error on creating gateway: {{.Err}}\n",
     "Gateway was updated.\n", "Error on updating gateway: {{.ErrCode}}\n", gatewayCreateBody,
     gatewayUpdateBody},
}};

}  // namespace

const Kind* kindByTypeWord(std::string_view word) {
  for (const Kind& k : kKinds) {
    if (k.typeWord == word) return &k;
  }
  return nullptr;
}

const Kind* kindByListWord(std::string_view word) {
  for (const Kind& k : kKinds) {
    if (k.listWord == word) return &k;
  }
  return nullptr;
}

}  // namespace vpn
