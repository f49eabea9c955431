// The host contract: how the plug-in describes itself and how a command
// line reaches it.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hostkit/context.h"
#include "runtime/files.h"

namespace hostkit {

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

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual PluginMetadata GetMetadata() = 0;
  // Runs one command line; returns the run's exit status.
  virtual int Run(PluginContext& context, const std::vector<std::string>& args) = 0;
};

// Metadata mode for exactly {program, "SendMetadata"}: writes the metadata
// JSON to `out` (unflushed) and returns 0. Otherwise builds the context over
// the files of `dirs`, runs the command line and returns Run's status.
int Start(Plugin& plugin, const std::vector<std::string>& argv, std::ostream& out,
          const runtime::HomeDirs& dirs);

}  // namespace hostkit
