// The login-state records read from the Cloud Foundry configuration.
#pragma once

#include <cstdint>
#include <string>

namespace runtime {

struct QuotaFields {
  std::string Guid;
  std::string Name;
  std::int64_t MemoryLimit = 0;
  std::int64_t InstanceMemoryLimit = 0;
  std::int64_t RoutesLimit = 0;
  std::int64_t ServicesLimit = 0;
  bool NonBasicServicesAllowed = false;
  bool operator==(const QuotaFields&) const = default;
};

struct OrganizationFields {
  std::string Guid;
  std::string Name;
  QuotaFields QuotaDefinition;
  bool operator==(const OrganizationFields&) const = default;
};

struct SpaceFields {
  std::string Guid;
  std::string Name;
  bool AllowSSH = false;
  bool operator==(const SpaceFields&) const = default;
};

// What a plug-in receives: the same fields.
using Organization = OrganizationFields;
using Space = SpaceFields;

struct PluginRepo {
  std::string Name;
  std::string Url;
  bool operator==(const PluginRepo&) const = default;
};

}  // namespace runtime
