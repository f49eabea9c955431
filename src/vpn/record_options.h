// The options of the create and update commands and the records they fill.
#pragma once

#include <string>

#include "vpn/flags.h"
#include "vpn/resources.h"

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

void defineCreateOptions(FlagSet& flagSet, RecordOptions& options);
// The create options plus name/n.
void defineUpdateOptions(FlagSet& flagSet, RecordOptions& options);

// The JSON body of the kind `typWord` from the options, or null for a word
// that names no kind.
nlohmann::ordered_json createBody(const std::string& typWord, const RecordOptions& o,
                                  const std::string& name);
nlohmann::ordered_json updateBody(const std::string& typWord, const RecordOptions& o);

}  // namespace vpn
