/*
 * Reads and writes a plug-in's settings file as one JSON object addressed by jsonpath expressions.
 * The file is loaded once, on the first Get or Set, through EnsureLoaded, and a load failure is
 * rethrown on every later call. Getters pair a value with an error and fall back to a default.
 * Each successful Set saves the whole document through persistor_.
 */
#include "runtime/settings.h"

#include <cmath>

#include "base/format.h"
#include "runtime/json_keys.h"
#include "runtime/jsonpath.h"

namespace runtime {

// One shared instance, so callers can compare a getter's error against it.
base::Error UnExpctedTypeErr() {
  static const base::Error err = base::Error::New("unexpected type");
  return err;
}

base::Error pluginConfigImpl::LoadFile() {
  nlohmann::ordered_json loaded;
  base::Error err = persistor_->Load(loaded);
  // A missing file is created at once by saving the current data; any other load failure is
  // returned as is.
  if (err) return err.Is(ErrNotExist()) ? Save() : err;
  if (loaded.is_null()) return {};  // null holds nothing: an empty document
  if (!loaded.is_object()) {
    // An array, string or number at the top level is refused, e.g. "json: cannot unmarshal array
    // into the settings object".
    return base::Error::New("json: cannot unmarshal " + JsonTypeName(loaded) + " into the settings object");
  }
  // Converted to nlohmann::json, whose objects keep keys sorted, so the key order read from the
  // file is not kept on the next Save.
  data_ = nlohmann::json(loaded);
  return {};
}

void pluginConfigImpl::EnsureLoaded() {
  std::call_once(initOnce_, [&] { loadErr_ = LoadFile(); });
  // Every later use fails the same way, so nothing ever overwrites a file
  // that could not be read.
  if (loadErr_) throw base::Abort(loadErr_.Message());
}

base::Error pluginConfigImpl::Save() { return persistor_->Save(nlohmann::ordered_json(data_)); }

std::pair<nlohmann::json, base::Error> pluginConfigImpl::Get(const std::string& path) {
  EnsureLoaded();
  auto [value, err] = jsonpath::Get(data_, path);
  if (err) {
    // The jsonpath error is kept as the cause, so IsNotExist still recognises a wrapped
    // path-not-found failure.
    return {nlohmann::json(),
            base::Error::Wrap(base::Sprintf("Failed to get the value of '%s' - %v", {path, err}), err)};
  }
  return {std::move(value), base::Error()};
}

std::pair<nlohmann::json, base::Error> pluginConfigImpl::GetWithDefault(const std::string& path,
                                                                        const nlohmann::json& defaultVal) {
  auto [value, err] = Get(path);
  // Only the value is defaulted; the caller still receives the error.
  if (err) return {defaultVal, err};
  return {std::move(value), base::Error()};
}

std::pair<bool, base::Error> pluginConfigImpl::GetBool(const std::string& path) {
  // Each Get* form is its WithDefault form with the type's zero: false, 0.0, 0 or "".
  return GetBoolWithDefault(path, false);
}

std::pair<bool, base::Error> pluginConfigImpl::GetBoolWithDefault(const std::string& path, bool defaultVal) {
  auto [value, err] = Get(path);
  if (err) return {defaultVal, err};
  // A value of another type, such as the string "true", gives the default and UnExpctedTypeErr
  // instead of a conversion.
  if (!value.is_boolean()) return {defaultVal, UnExpctedTypeErr()};
  return {value.get<bool>(), {}};
}

std::pair<double, base::Error> pluginConfigImpl::GetFloat(const std::string& path) {
  return GetFloatWithDefault(path, 0.0);
}

std::pair<double, base::Error> pluginConfigImpl::GetFloatWithDefault(const std::string& path,
                                                                     double defaultVal) {
  auto [value, err] = Get(path);
  if (err) return {defaultVal, err};
  // Integers are accepted too: a stored 3 reads as 3.0.
  if (!value.is_number()) return {defaultVal, UnExpctedTypeErr()};
  return {value.get<double>(), {}};
}

std::pair<std::int64_t, base::Error> pluginConfigImpl::GetInt(const std::string& path) {
  return GetIntWithDefault(path, 0);
}

// Only a whole number within the 64-bit range is an integer.
std::pair<std::int64_t, base::Error> pluginConfigImpl::GetIntWithDefault(const std::string& path,
                                                                         std::int64_t defaultVal) {
  auto [value, err] = Get(path);
  if (err) return {defaultVal, err};
  if (value.is_number_unsigned()) {
    // For example 9223372036854775808 fails instead of wrapping to a negative number.
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return {defaultVal, UnExpctedTypeErr()};
    return {value.get<std::int64_t>(), {}};
  }
  if (value.is_number_integer()) return {value.get<std::int64_t>(), {}};
  // Whole floats are accepted: 3.0 gives 3, while 3.5, NaN or 1e19 give the default and
  // UnExpctedTypeErr.
  if (value.is_number_float()) {
    double d = value.get<double>();
    // 2^63 is exactly representable; every double below it and at least -2^63 fits.
    if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
      return {static_cast<std::int64_t>(d), {}};
    }
  }
  return {defaultVal, UnExpctedTypeErr()};
}

std::pair<std::string, base::Error> pluginConfigImpl::GetString(const std::string& path) {
  return GetStringWithDefault(path, "");
}

std::pair<std::string, base::Error> pluginConfigImpl::GetStringWithDefault(const std::string& path,
                                                                           const std::string& defaultVal) {
  auto [value, err] = Get(path);
  if (err) return {defaultVal, err};
  if (!value.is_string()) return {defaultVal, UnExpctedTypeErr()};
  return {value.get<std::string>(), {}};
}

bool pluginConfigImpl::IsNotExist(const base::Error& err) {
  return static_cast<bool>(err) && err.Is(jsonpath::PathNotFoundErr());
}

base::Error pluginConfigImpl::Set(const std::string& path, const nlohmann::json& value) {
  EnsureLoaded();
  // Changed on a copy, so an update that fails halfway leaves no trace.
  nlohmann::json updated = data_;
  base::Error err = jsonpath::Set(updated, path, value);
  if (!err) {
    data_ = std::move(updated);
    err = Save();  // when this fails the change stays in memory for the next Set
  }
  // Path and save failures are reported alike, wrapped with the path so the cause stays reachable.
  if (err) return base::Error::Wrap(base::Sprintf("Failed to set the value of '%s' -  %v", {path, err}), err);
  return {};
}

}  // namespace runtime
