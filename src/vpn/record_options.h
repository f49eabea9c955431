// The options of the create and update commands and the records they fill.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "cli/flags.h"

namespace vpn {

// One text per long option; the alias writes the same text.
struct RecordOptions {
  std::string name;  // update only: the new name
  std::string authAlgorithm;
  std::string description;
  std::string encryption;
  std::string pfs;
  std::string lifetimeUnits;
  std::string lifetimeValue;
  std::string gateway;
  std::string customerIp;
  std::string connectionId;
  std::string space;
  std::string type;
  std::string adminState;
  std::string dpdAction;
  std::string dpdInterval;
  std::string dpdTimeout;
  std::string iken;
  std::string initiator;
  std::string ipsecn;
  std::string mtu;
  std::string peerAddress;
  std::string subnets;
  std::string k;  // the pre-shared key
};

// Every one of them may stay empty: only what is given is sent.
void defineCreateOptions(cli::FlagSet& flagSet, RecordOptions& options);
// The create options plus name/n.
void defineUpdateOptions(cli::FlagSet& flagSet, RecordOptions& options);

// The bodies of each kind's create (named `name`) and update (named by the
// name option, when given) records. IKE and IPsec policies share a record.
nlohmann::ordered_json policyCreateBody(const RecordOptions& o, const std::string& name);
nlohmann::ordered_json policyUpdateBody(const RecordOptions& o);
nlohmann::ordered_json gatewayCreateBody(const RecordOptions& o, const std::string& name);
nlohmann::ordered_json gatewayUpdateBody(const RecordOptions& o);
nlohmann::ordered_json connectionCreateBody(const RecordOptions& o, const std::string& name);
nlohmann::ordered_json connectionUpdateBody(const RecordOptions& o);

// The body of the kind `typWord` from the options, or null for a word that
// names no kind.
nlohmann::ordered_json createBody(const std::string& typWord, const RecordOptions& o,
                                  const std::string& name);
nlohmann::ordered_json updateBody(const std::string& typWord, const RecordOptions& o);

}  // namespace vpn
