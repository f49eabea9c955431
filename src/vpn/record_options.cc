#include "vpn/record_options.h"

#include "cli/options.h"
#include "i18n/translate.h"
#include "vpn/kinds.h"
#include "vpn/resources.h"

namespace vpn {
namespace {

// Long option and its alias bound to one text; "" as alias defines none.
void Define(cli::FlagSet& flagSet, std::string* target, const char* name, const char* alias,
            const std::string& help) {
  flagSet.StringVar(target, name, "", help, cli::Empty::Allowed);
  if (*alias) flagSet.StringVar(target, alias, "", cli::shortHandHelp(help), cli::Empty::Allowed);
}

void DefineDescriptionToLifetime(cli::FlagSet& fs, RecordOptions& o) {
  Define(fs, &o.description, "description", "d", i18n::T("description"));
  Define(fs, &o.encryption, "encryption", "e", i18n::T("encryption type"));
  Define(fs, &o.pfs, "pfs", "p", i18n::T("pfs value"));
  Define(fs, &o.lifetimeUnits, "lifetime-units", "lu", i18n::T("lifetime units"));
  Define(fs, &o.lifetimeValue, "lifetime-value", "lv", i18n::T("lifetime value"));
}

void DefineConnectionIdToK(cli::FlagSet& fs, RecordOptions& o) {
  Define(fs, &o.connectionId, "connection_id", "connid", i18n::T("connection id"));
  Define(fs, &o.space, "space", "s", i18n::T("space: string (optional)"));
  Define(fs, &o.type, "type", "t", i18n::T("type value"));
  Define(fs, &o.adminState, "admin_state", "as", i18n::T("admin state"));
  Define(fs, &o.dpdAction, "dpd-action", "dpdact", i18n::T("dpd action value"));
  Define(fs, &o.dpdInterval, "dpd-interval", "dpdint", i18n::T("dpd interval value"));
  Define(fs, &o.dpdTimeout, "dpd-timeout", "dpdtout", i18n::T("dpd timeout value"));
  Define(fs, &o.iken, "iken", "ike", i18n::T("ike policy name"));
  Define(fs, &o.initiator, "initiator", "i", i18n::T("initiator value"));
  Define(fs, &o.ipsecn, "ipsecn", "ipsec", i18n::T("ipsec policy name"));
  Define(fs, &o.mtu, "mtu", "m", i18n::T("mtu value"));
  Define(fs, &o.peerAddress, "peer_address", "pa", i18n::T("peer address value"));
  Define(fs, &o.subnets, "subnets", "cs", i18n::T("list of customer subnets"));
  Define(fs, &o.k, "k", "", i18n::T("psk value"));
}

void DefineGateway(cli::FlagSet& fs, RecordOptions& o) {
  Define(fs, &o.gateway, "gateway", "g", i18n::T("gateway name"));
}

void DefineCustomerIp(cli::FlagSet& fs, RecordOptions& o) {
  Define(fs, &o.customerIp, "customer_ip", "cip", i18n::T("customer gateway address"));
}

// The record of a kind filled from the options; `name` is the record's name.
template <typename Policy>
Policy fillPolicy(const RecordOptions& o, const std::string& name) {
  Policy r;
  r.Name = name;
  r.Description = o.description;
  r.Encryption = o.encryption;
  r.Pfs = o.pfs;
  r.Lifetime = {o.lifetimeUnits, o.lifetimeValue};
  r.Gateway_name = o.gateway;
  r.Auth_algorithm = o.authAlgorithm;
  return r;
}

template <typename Gateway>
Gateway fillGateway(const RecordOptions& o, const std::string& name) {
  Gateway r;
  r.Name = name;
  r.Connection_id = o.connectionId;
  r.Space = o.space;
  r.Typ = o.type;
  return r;
}

template <typename Connection>
Connection fillConnection(const RecordOptions& o, const std::string& name) {
  Connection r;
  r.Name = name;
  r.AdminState = normaliseAdminState(o.adminState);
  r.Description = o.description;
  r.IkePolName = o.iken;
  r.Initiator = o.initiator;
  r.IpsecPolName = o.ipsecn;
  r.Mtu = o.mtu;
  r.PeerAddr = o.peerAddress;
  r.Psk = o.k;
  r.Typ = o.type;
  r.Customer_subnets = splitSubnets(o.subnets);
  r.Dpd = {o.dpdAction, o.dpdInterval, o.dpdTimeout};
  r.Gateway_name = o.gateway;
  r.Customer_gateway = o.customerIp;
  return r;
}

// The one help text that is not translated.
constexpr char kAuthAlgorithmHelp[] = "sha1/sha256";

}  // namespace

void defineCreateOptions(cli::FlagSet& fs, RecordOptions& o) {
  Define(fs, &o.authAlgorithm, "auth_algorithm", "auth", kAuthAlgorithmHelp);
  DefineDescriptionToLifetime(fs, o);
  DefineGateway(fs, o);
  DefineCustomerIp(fs, o);
  DefineConnectionIdToK(fs, o);
}

void defineUpdateOptions(cli::FlagSet& fs, RecordOptions& o) {
  Define(fs, &o.authAlgorithm, "auth_algorithm", "auth", kAuthAlgorithmHelp);
  Define(fs, &o.name, "name", "n", i18n::T("name"));
  DefineDescriptionToLifetime(fs, o);
  DefineConnectionIdToK(fs, o);
  DefineGateway(fs, o);
  DefineCustomerIp(fs, o);
}

nlohmann::ordered_json policyCreateBody(const RecordOptions& o, const std::string& name) {
  return fillPolicy<ike>(o, name).ToJson();
}
nlohmann::ordered_json policyUpdateBody(const RecordOptions& o) {
  return fillPolicy<ikeUpdate>(o, o.name).ToJson();
}
nlohmann::ordered_json gatewayCreateBody(const RecordOptions& o, const std::string& name) {
  return fillGateway<gateway>(o, name).ToJson();
}
nlohmann::ordered_json gatewayUpdateBody(const RecordOptions& o) {
  return fillGateway<gatewayUpdate>(o, o.name).ToJson();
}
nlohmann::ordered_json connectionCreateBody(const RecordOptions& o, const std::string& name) {
  return fillConnection<connection>(o, name).ToJson();
}
nlohmann::ordered_json connectionUpdateBody(const RecordOptions& o) {
  return fillConnection<connectionUpdate>(o, o.name).ToJson();
}

nlohmann::ordered_json createBody(const std::string& typ, const RecordOptions& o, const std::string& name) {
  const Kind* kind = kindByTypeWord(typ);
  return kind ? kind->createBody(o, name) : nullptr;
}

nlohmann::ordered_json updateBody(const std::string& typ, const RecordOptions& o) {
  const Kind* kind = kindByTypeWord(typ);
  return kind ? kind->updateBody(o) : nullptr;
}

}  // namespace vpn
