// The options of the create and update commands and the records they fill.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "cli/flags.h"

namespace vpn {

// One text per long option; the alias writes the same text.
struct RecordOptions {
  std::string name;  // update only: the new name
  std::string auth_algorithm;
  std::string description;
  std::string encryption;
  std::string pfs;
  std::string lifetime_units;
  std::string lifetime_value;
  std::string gateway;
  std::string customer_ip;
  std::string connection_id;
  std::string space;
  std::string type;
  std::string admin_state;
  std::string dpd_action;
  std::string dpd_interval;
  std::string dpd_timeout;
  std::string iken;
  std::string initiator;
  std::string ipsecn;
  std::string mtu;
  std::string peer_address;
  std::string subnets;
  std::string k;  // the pre-shared key
};

// Every one of them may stay empty: only what is given is sent.
void DefineCreateOptions(cli::FlagSet& flag_set, RecordOptions& options);
// The create options plus name/n.
void DefineUpdateOptions(cli::FlagSet& flag_set, RecordOptions& options);

// The bodies of each kind's create (named `name`) and update (named by the
// name option, when given) records. IKE and IPsec policies share a record.
nlohmann::ordered_json PolicyCreateBody(const RecordOptions& o, const std::string& name);
nlohmann::ordered_json PolicyUpdateBody(const RecordOptions& o);
nlohmann::ordered_json GatewayCreateBody(const RecordOptions& o, const std::string& name);
nlohmann::ordered_json GatewayUpdateBody(const RecordOptions& o);
nlohmann::ordered_json ConnectionCreateBody(const RecordOptions& o, const std::string& name);
nlohmann::ordered_json ConnectionUpdateBody(const RecordOptions& o);

}  // namespace vpn
