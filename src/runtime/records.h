// The records of the configuration files: the login state of the Cloud
// Foundry file and the plug-in repositories of the host's own.
#pragma once

#include <cstdint>
#include <string>

namespace runtime {

struct QuotaFields {
  std::string guid;
  std::string name;
  std::int64_t memory_limit = 0;
  std::int64_t instance_memory_limit = 0;
  std::int64_t routes_limit = 0;
  std::int64_t services_limit = 0;
  bool non_basic_services_allowed = false;
  bool operator==(const QuotaFields&) const = default;
};

struct OrganizationFields {
  std::string guid;
  std::string name;
  QuotaFields quota_definition;
  bool operator==(const OrganizationFields&) const = default;
};

struct SpaceFields {
  std::string guid;
  std::string name;
  bool allow_ssh = false;
  bool operator==(const SpaceFields&) const = default;
};

struct PluginRepo {
  std::string name;
  std::string url;
  bool operator==(const PluginRepo&) const = default;
};

}  // namespace runtime
