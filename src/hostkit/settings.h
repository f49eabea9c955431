// The plug-in's own settings: one JSON object in its directory's config.json,
// read and written by key path. The host contract hands every plug-in this
// store through its context; the VPN commands keep no settings and never
// open it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>

#include "base/error.h"
#include "runtime/files.h"

namespace hostkit {

// "unexpected type": a typed getter found a value of another JSON type.
base::Error UnexpectedTypeErr();

class PluginConfig {
 public:
  virtual ~PluginConfig() = default;
  virtual std::pair<nlohmann::json, base::Error> Get(const std::string& path) = 0;
  virtual std::pair<bool, base::Error> GetBool(const std::string& path) = 0;
  virtual std::pair<bool, base::Error> GetBoolWithDefault(const std::string& path, bool default_val) = 0;
  virtual std::pair<double, base::Error> GetFloat(const std::string& path) = 0;
  virtual std::pair<double, base::Error> GetFloatWithDefault(const std::string& path, double default_val) = 0;
  virtual std::pair<std::int64_t, base::Error> GetInt(const std::string& path) = 0;
  virtual std::pair<std::int64_t, base::Error> GetIntWithDefault(const std::string& path,
                                                                 std::int64_t default_val) = 0;
  virtual std::pair<std::string, base::Error> GetString(const std::string& path) = 0;
  virtual std::pair<std::string, base::Error> GetStringWithDefault(const std::string& path,
                                                                   const std::string& default_val) = 0;
  // True when the error means the key path does not exist.
  virtual bool IsNotExist(const base::Error& err) = 0;
  virtual base::Error Set(const std::string& path, const nlohmann::json& value) = 0;
};

// Loads its file on first use (creating "{}" when missing); when the file
// cannot be read or decoded, every getter and Set returns that error, so
// nothing ever overwrites it. Every successful Set rewrites the whole file,
// keys sorted. Not thread-safe.
class PluginConfigImpl : public PluginConfig {
 public:
  explicit PluginConfigImpl(std::unique_ptr<runtime::Persistor> persistor);
  explicit PluginConfigImpl(const std::string& file_path);
  ~PluginConfigImpl() override;

  std::pair<nlohmann::json, base::Error> Get(const std::string& path) override;
  std::pair<nlohmann::json, base::Error> GetWithDefault(const std::string& path,
                                                        const nlohmann::json& default_val);
  std::pair<bool, base::Error> GetBool(const std::string& path) override;
  std::pair<bool, base::Error> GetBoolWithDefault(const std::string& path, bool default_val) override;
  std::pair<double, base::Error> GetFloat(const std::string& path) override;
  std::pair<double, base::Error> GetFloatWithDefault(const std::string& path, double default_val) override;
  std::pair<std::int64_t, base::Error> GetInt(const std::string& path) override;
  std::pair<std::int64_t, base::Error> GetIntWithDefault(const std::string& path,
                                                         std::int64_t default_val) override;
  std::pair<std::string, base::Error> GetString(const std::string& path) override;
  std::pair<std::string, base::Error> GetStringWithDefault(const std::string& path,
                                                           const std::string& default_val) override;
  bool IsNotExist(const base::Error& err) override;
  base::Error Set(const std::string& path, const nlohmann::json& value) override;

 private:
  base::Error EnsureLoaded();
  base::Error LoadFile();
  base::Error Save();

  std::once_flag init_once_;
  std::unique_ptr<nlohmann::json> data_;  // an object
  std::unique_ptr<runtime::Persistor> persistor_;
  base::Error load_err_;
};

}  // namespace hostkit
