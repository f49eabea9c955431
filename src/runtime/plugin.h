// The host contract: how the plug-in describes itself and how a command
// line reaches it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "runtime/records.h"

namespace runtime {

class PluginConfig;

struct VersionType {
  std::int64_t major = 0;
  std::int64_t minor = 0;
  std::int64_t build = 0;
  std::string String() const;
};

struct Namespace {
  std::string name;
  std::string description;
};

struct Flag {
  std::string name;
  std::string description;
  bool has_value = false;
};

struct Command {
  std::string name_space;
  std::string name;
  std::string alias;
  std::string description;
  std::string usage;
  std::optional<std::vector<Flag>> flags;  // never filled: written as null
};

struct PluginMetadata {
  std::string name;
  VersionType version;
  VersionType min_cli_version;
  std::vector<Namespace> namespaces;
  std::vector<Command> commands;
};

// The compact JSON the host reads, keys in field order, no final newline.
std::string MetadataJson(const PluginMetadata& metadata);

using ErrorHandler = std::function<void(const base::Error&)>;

// A running command's view of the host's login state.
class PluginContext {
 public:
  virtual ~PluginContext() = default;
  virtual std::string AccessToken() = 0;
  virtual std::string ApiEndpoint() = 0;
  virtual std::string ApiVersion() = 0;
  virtual std::string AuthenticationEndpoint() = 0;
  virtual Organization CurrentOrg() = 0;
  virtual Space CurrentSpace() = 0;
  virtual std::string DopplerEndpoint() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasOrganization() = 0;
  virtual bool HasSpace() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual std::string Locale() = 0;
  virtual std::string LoggregatorEndpoint() = 0;
  virtual PluginConfig& GetPluginConfig() = 0;  // PluginConfig()
  virtual std::string PluginDirectory() = 0;
  virtual std::string RefreshToken() = 0;
  virtual void SetErrorHandler(ErrorHandler handler) = 0;
  virtual std::string UaaEndpoint() = 0;
  virtual std::string UserEmail() = 0;
  virtual std::string UserGuid() = 0;
  virtual std::string Username() = 0;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual PluginMetadata GetMetadata() = 0;
  virtual void Run(PluginContext& context, const std::vector<std::string>& args) = 0;
};

// Metadata mode for exactly {program, "SendMetadata"}; otherwise builds the
// context and runs the command line.
void Start(Plugin& plugin, const std::vector<std::string>& argv);

}  // namespace runtime
