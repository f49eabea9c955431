#include "vpn/record_options.h"

#include "cli/options.h"
#include "i18n/translate.h"
#include "vpn/resources.h"

namespace vpn {
namespace {

// Long option and its alias bound to one text; "" as alias defines none.
void Define(cli::FlagSet& flag_set, std::string* target, const char* name, const char* alias,
            const std::string& help) {
  flag_set.StringVar(target, name, "", help, cli::Empty::Allowed);
  if (*alias) flag_set.StringVar(target, alias, "", cli::ShortHandHelp(help), cli::Empty::Allowed);
}

void DefineDescriptionToLifetime(cli::FlagSet& fs, RecordOptions& o) {
  Define(fs, &o.description, "description", "d", i18n::T("description"));
  Define(fs, &o.encryption, "encryption", "e", i18n::T("encryption type"));
  Define(fs, &o.pfs, "pfs", "p", i18n::T("pfs value"));
  Define(fs, &o.lifetime_units, "lifetime-units", "lu", i18n::T("lifetime units"));
  Define(fs, &o.lifetime_value, "lifetime-value", "lv", i18n::T("lifetime value"));
}

void DefineConnectionIdToK(cli::FlagSet& fs, RecordOptions& o) {
  Define(fs, &o.connection_id, "connection_id", "connid", i18n::T("connection id"));
  Define(fs, &o.space, "space", "s", i18n::T("space: string (optional)"));
  Define(fs, &o.type, "type", "t", i18n::T("type value"));
  Define(fs, &o.admin_state, "admin_state", "as", i18n::T("admin state"));
  Define(fs, &o.dpd_action, "dpd-action", "dpdact", i18n::T("dpd action value"));
  Define(fs, &o.dpd_interval, "dpd-interval", "dpdint", i18n::T("dpd interval value"));
  Define(fs, &o.dpd_timeout, "dpd-timeout", "dpdtout", i18n::T("dpd timeout value"));
  Define(fs, &o.iken, "iken", "ike", i18n::T("ike policy name"));
  Define(fs, &o.initiator, "initiator", "i", i18n::T("initiator value"));
  Define(fs, &o.ipsecn, "ipsecn", "ipsec", i18n::T("ipsec policy name"));
  Define(fs, &o.mtu, "mtu", "m", i18n::T("mtu value"));
  Define(fs, &o.peer_address, "peer_address", "pa", i18n::T("peer address value"));
  Define(fs, &o.subnets, "subnets", "cs", i18n::T("list of customer subnets"));
  Define(fs, &o.k, "k", "", i18n::T("psk value"));
}

void DefineGateway(cli::FlagSet& fs, RecordOptions& o) {
  Define(fs, &o.gateway, "gateway", "g", i18n::T("gateway name"));
}

void DefineCustomerIp(cli::FlagSet& fs, RecordOptions& o) {
  Define(fs, &o.customer_ip, "customer_ip", "cip", i18n::T("customer gateway address"));
}

// The record of a kind filled from the options; `name` is the record's name.
template <typename Policy>
Policy FillPolicy(const RecordOptions& o, const std::string& name) {
  Policy r;
  r.name = name;
  r.description = o.description;
  r.encryption = o.encryption;
  r.pfs = o.pfs;
  r.lifetime = {o.lifetime_units, o.lifetime_value};
  r.gateway_name = o.gateway;
  r.auth_algorithm = o.auth_algorithm;
  return r;
}

template <typename Gateway>
Gateway FillGateway(const RecordOptions& o, const std::string& name) {
  Gateway r;
  r.name = name;
  r.connection_id = o.connection_id;
  r.space = o.space;
  r.typ = o.type;
  return r;
}

template <typename Connection>
Connection FillConnection(const RecordOptions& o, const std::string& name) {
  Connection r;
  r.name = name;
  r.admin_state = NormaliseAdminState(o.admin_state);
  r.description = o.description;
  r.ike_pol_name = o.iken;
  r.initiator = o.initiator;
  r.ipsec_pol_name = o.ipsecn;
  r.mtu = o.mtu;
  r.peer_addr = o.peer_address;
  r.psk = o.k;
  r.typ = o.type;
  r.customer_subnets = SplitSubnets(o.subnets);
  r.dpd = {o.dpd_action, o.dpd_interval, o.dpd_timeout};
  r.gateway_name = o.gateway;
  r.customer_gateway = o.customer_ip;
  return r;
}

// The one help text that is not translated.
constexpr char kAuthAlgorithmHelp[] = "sha1/sha256";

}  // namespace

void DefineCreateOptions(cli::FlagSet& fs, RecordOptions& o) {
  Define(fs, &o.auth_algorithm, "auth_algorithm", "auth", kAuthAlgorithmHelp);
  DefineDescriptionToLifetime(fs, o);
  DefineGateway(fs, o);
  DefineCustomerIp(fs, o);
  DefineConnectionIdToK(fs, o);
}

void DefineUpdateOptions(cli::FlagSet& fs, RecordOptions& o) {
  Define(fs, &o.auth_algorithm, "auth_algorithm", "auth", kAuthAlgorithmHelp);
  Define(fs, &o.name, "name", "n", i18n::T("name"));
  DefineDescriptionToLifetime(fs, o);
  DefineConnectionIdToK(fs, o);
  DefineGateway(fs, o);
  DefineCustomerIp(fs, o);
}

nlohmann::ordered_json PolicyCreateBody(const RecordOptions& o, const std::string& name) {
  return FillPolicy<Ike>(o, name).ToJson();
}
nlohmann::ordered_json PolicyUpdateBody(const RecordOptions& o) {
  return FillPolicy<IkeUpdate>(o, o.name).ToJson();
}
nlohmann::ordered_json GatewayCreateBody(const RecordOptions& o, const std::string& name) {
  return FillGateway<Gateway>(o, name).ToJson();
}
nlohmann::ordered_json GatewayUpdateBody(const RecordOptions& o) {
  return FillGateway<GatewayUpdate>(o, o.name).ToJson();
}
nlohmann::ordered_json ConnectionCreateBody(const RecordOptions& o, const std::string& name) {
  return FillConnection<Connection>(o, name).ToJson();
}
nlohmann::ordered_json ConnectionUpdateBody(const RecordOptions& o) {
  return FillConnection<ConnectionUpdate>(o, o.name).ToJson();
}

}  // namespace vpn
