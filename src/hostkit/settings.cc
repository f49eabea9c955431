/*
 * Keeps the plug-in's settings as one in-memory JSON object, read from the persistor on first use
 * and written back whole after each change. Every getter goes through Get, which loads the
 * document once and then resolves the key path with jsonpath. The typed getters add a strict JSON
 * type check and return their default, with an error, on any failure. Set edits a copy, keeps the
 * copy only if the path update succeeded, and then saves. A failed first load is remembered, so
 * every later call returns that same error.
 */
#include "hostkit/settings.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "base/format.h"
#include "hostkit/jsonpath.h"
#include "runtime/json_keys.h"
#include "runtime/os_error.h"

namespace hostkit {

// Built once; every call returns a copy of the same error value.
base::Error UnexpectedTypeErr() {
  static const base::Error kErr = base::Error::New("unexpected type");
  return kErr;
}

// data_ starts as an empty object, so a missing or null file reads as a document with no keys.
PluginConfigImpl::PluginConfigImpl(std::unique_ptr<runtime::Persistor> persistor)
    : data_(std::make_unique<nlohmann::json>(nlohmann::json::object())), persistor_(std::move(persistor)) {}

PluginConfigImpl::PluginConfigImpl(const std::string& file_path)
    : PluginConfigImpl(std::make_unique<runtime::DiskPersistor>(file_path)) {}

PluginConfigImpl::~PluginConfigImpl() = default;

base::Error PluginConfigImpl::LoadFile() {
  nlohmann::ordered_json loaded;
  base::Error err = persistor_->Load(loaded);
  // A missing file is not an error: Save writes the empty object and so creates the file. If that
  // write fails, its error becomes the load error.
  if (err) return err.Is(runtime::ErrNotExist()) ? Save() : err;
  if (loaded.is_null()) return {};  // null holds nothing: an empty document
  // A top-level array or scalar is refused, and the message names the JSON type that was found.
  if (!loaded.is_object()) {
    return base::Error::New("json: cannot unmarshal " + runtime::JsonTypeName(loaded) +
                            " into the settings object");
  }
  *data_ = nlohmann::json(loaded);
  return {};
}

base::Error PluginConfigImpl::EnsureLoaded() {
  // LoadFile runs at most once per object, whether it succeeds or fails.
  std::call_once(init_once_, [&] { load_err_ = LoadFile(); });
  // Every later use fails the same way, so nothing ever overwrites a file
  // that could not be read.
  return load_err_;
}

base::Error PluginConfigImpl::Save() { return persistor_->Save(nlohmann::ordered_json(*data_)); }

// Load errors come back as they are. A path error is wrapped as "Failed to get the value of 'PATH'
// - reason" but keeps its cause, so IsNotExist still recognises it.
std::pair<nlohmann::json, base::Error> PluginConfigImpl::Get(const std::string& path) {
  if (base::Error err = EnsureLoaded()) return {nlohmann::json(), err};
  auto [value, err] = jsonpath::Get(*data_, path);
  if (err) {
    return {nlohmann::json(),
            base::Error::Wrap(base::Sprintf("Failed to get the value of '%s' - %v", {path, err}), err)};
  }
  return {std::move(value), base::Error()};
}

// On any error the default comes back together with that error, so callers can still tell a
// fallback from a stored value.
std::pair<nlohmann::json, base::Error> PluginConfigImpl::GetWithDefault(const std::string& path,
                                                                        const nlohmann::json& default_val) {
  auto [value, err] = Get(path);
  if (err) return {default_val, err};
  return {std::move(value), base::Error()};
}

std::pair<bool, base::Error> PluginConfigImpl::GetBool(const std::string& path) {
  return GetBoolWithDefault(path, false);
}

std::pair<bool, base::Error> PluginConfigImpl::GetBoolWithDefault(const std::string& path, bool default_val) {
  auto [value, err] = Get(path);
  if (err) return {default_val, err};
  // There is no conversion between types: a stored string "true" gives the default and
  // UnexpectedTypeErr.
  if (!value.is_boolean()) return {default_val, UnexpectedTypeErr()};
  return {value.get<bool>(), {}};
}

std::pair<double, base::Error> PluginConfigImpl::GetFloat(const std::string& path) {
  return GetFloatWithDefault(path, 0.0);
}

std::pair<double, base::Error> PluginConfigImpl::GetFloatWithDefault(const std::string& path,
                                                                     double default_val) {
  auto [value, err] = Get(path);
  if (err) return {default_val, err};
  if (!value.is_number()) return {default_val, UnexpectedTypeErr()};
  return {value.get<double>(), {}};
}

std::pair<std::int64_t, base::Error> PluginConfigImpl::GetInt(const std::string& path) {
  return GetIntWithDefault(path, 0);
}

// Only a whole number within the 64-bit range is an integer.
std::pair<std::int64_t, base::Error> PluginConfigImpl::GetIntWithDefault(const std::string& path,
                                                                         std::int64_t default_val) {
  auto [value, err] = Get(path);
  if (err) return {default_val, err};
  // A non-negative integer may be held as unsigned, and is_number_integer also accepts it, so this
  // branch comes first. For example, 18446744073709551615 is above INT64_MAX and gives the default
  // with UnexpectedTypeErr.
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return {default_val, UnexpectedTypeErr()};
    return {value.get<std::int64_t>(), {}};
  }
  if (value.is_number_integer()) return {value.get<std::int64_t>(), {}};
  // A float counts only when it is whole and in range. For example, 3.0 gives 3, while 3.5, NaN
  // and 1e19 give the default with UnexpectedTypeErr.
  if (value.is_number_float()) {
    double d = value.get<double>();
    // 2^63 is exactly representable; every double below it and at least -2^63 fits.
    if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
      return {static_cast<std::int64_t>(d), {}};
    }
  }
  return {default_val, UnexpectedTypeErr()};
}

std::pair<std::string, base::Error> PluginConfigImpl::GetString(const std::string& path) {
  return GetStringWithDefault(path, "");
}

std::pair<std::string, base::Error> PluginConfigImpl::GetStringWithDefault(const std::string& path,
                                                                           const std::string& default_val) {
  auto [value, err] = Get(path);
  if (err) return {default_val, err};
  if (!value.is_string()) return {default_val, UnexpectedTypeErr()};
  return {value.get<std::string>(), {}};
}

// An empty error gives false. Load errors never match; only a missing key path reported through
// Get or Set does.
bool PluginConfigImpl::IsNotExist(const base::Error& err) {
  return static_cast<bool>(err) && err.Is(jsonpath::PathNotFoundErr());
}

// A load error is returned unwrapped, and nothing is written.
base::Error PluginConfigImpl::Set(const std::string& path, const nlohmann::json& value) {
  if (base::Error err = EnsureLoaded()) return err;
  // Changed on a copy, so an update that fails halfway leaves no trace.
  nlohmann::json updated = *data_;
  base::Error err = jsonpath::Set(updated, path, value);
  if (!err) {
    *data_ = std::move(updated);
    err = Save();  // when this fails the change stays in memory for the next Set
  }
  if (err) return base::Error::Wrap(base::Sprintf("Failed to set the value of '%s' -  %v", {path, err}), err);
  return {};
}

}  // namespace hostkit
