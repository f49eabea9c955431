// Where the host keeps its files, and one JSON document kept in one file.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/expected.h"
#include "runtime/os_error.h"

namespace runtime {

// The name of the variable an error about a missing home directory names.
inline constexpr const char* kHomeVariable = "HOME";

// The variables that say where the home directories are, as main read them
// ("" when unset).
struct HomeVariables {
  std::string home_drive{};    // HOMEDRIVE
  std::string home_path{};     // HOMEPATH
  std::string user_profile{};  // USERPROFILE
  std::string home{};          // HOME
  std::string zelcora_home{};  // ZELCORA_HOME
  std::string cf_home{};       // CF_HOME
};

// HOMEDRIVE+HOMEPATH, else USERPROFILE, else HOME (unset counts as empty),
// else the home directory of the user's entry in the password database
// (looked up once); an error when there is none. Never the current
// directory: a directory someone else controls would decide the login.
base::Expected<std::string> UserHomeDir(const HomeVariables& variables);

// Where a run's host directory and Cloud Foundry file are, from one look-up
// of the home directory, so both always agree: ZELCORA_HOME and CF_HOME when
// set and non-empty, else the home directory. Each is an error when it
// needs a home directory and there is none. A run resolves them once, at its
// start, and hands them to whatever reads those files.
struct HomeDirs {
  base::Expected<std::string> host_dir;  // (ZELCORA_HOME, or the home directory)/.zelcora
  base::Expected<std::string> cf_file;   // (CF_HOME, or the home directory)/.cf/config.json
};
HomeDirs ResolveHomeDirs(const HomeVariables& variables);

// `host_dir`/plugins/pluginName
base::Expected<std::string> PluginDir(const base::Expected<std::string>& host_dir,
                                      const std::string& plugin_name);

// Joins the non-empty parts with "/" and normalises the result.
std::string JoinPath(std::initializer_list<std::string> parts);

class Persistor {
 public:
  virtual ~Persistor() = default;
  virtual base::Error Load(nlohmann::ordered_json& target) = 0;
  virtual base::Error Save(const nlohmann::ordered_json& value) = 0;
};

// One JSON document in one file, replaced atomically on every save.
class DiskPersistor : public Persistor {
 public:
  explicit DiskPersistor(std::string file_path) : file_path_(std::move(file_path)) {}

  // Reads and decodes the whole file; a missing file gives an error that
  // Is(ErrNotExist()).
  base::Error Load(nlohmann::ordered_json& target) override;
  // Two-space indentation, no final newline; creates missing directories
  // (0700) and a new file with 0600, keeping an existing file's mode.
  base::Error Save(const nlohmann::ordered_json& value) override;

  const std::string& FilePath() const { return file_path_; }

 private:
  std::string file_path_;
};

// Reads a whole regular file; errors read like "open PATH: permission denied",
// and anything else at PATH (a FIFO, a device) is refused unread.
base::Expected<std::string> ReadWholeFile(const std::string& path);
// Replaces `path` by `content` through a synced temporary file and a rename.
base::Error WriteFileAtomic(const std::string& path, const std::string& content);
// Containers nested deeper than this are refused on reading, as the host's
// own decoder does: copying or writing such a document would recurse past
// the end of the stack.
inline constexpr size_t kMaxJsonDepth = 10000;

// Decodes a file's text; the error is the decoder's message, or "exceeded
// max depth" beyond kMaxJsonDepth.
base::Expected<nlohmann::ordered_json> DecodeJson(std::string_view text);

}  // namespace runtime
