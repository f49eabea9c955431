// The login-state records read from the Cloud Foundry configuration.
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

// What a plug-in receives: the same fields.
using Organization = OrganizationFields;
using Space = SpaceFields;

struct PluginRepo {
  std::string name;
  std::string url;
  bool operator==(const PluginRepo&) const = default;
};

}  // namespace runtime
