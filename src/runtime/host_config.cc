/*
 * Keeps the host's own configuration in memory and in its file, next to the login state read from
 * the Cloud Foundry file. ToJson and FromJson map ZelcoraConfigData to and from an ordered JSON
 * object. CoreConfig loads that object lazily on the first Read or Write, through a once-flag
 * under its reader-writer lock, and each Write saves the whole document back through the
 * persistor. Questions about endpoints, organization, space and token go to cf_ and never touch
 * the host file. A file that exists but cannot be read or decoded blocks later saves; a missing
 * one is replaced by defaults.
 */
#include "runtime/host_config.h"

#include <unicase.h>
#include <unistr.h>

#include <nlohmann/json.hpp>

#include "base/deployment.h"
#include "runtime/cf_tool.h"
#include "runtime/json_keys.h"
#include "runtime/os_error.h"

namespace runtime {
namespace {

using Json = nlohmann::ordered_json;

// `text` decoded, with `map` applied to every code point.
template <typename Map>
std::u32string MapCodePoints(std::string_view text, Map map) {
  std::u32string mapped;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* end = p + text.size();
  while (p < end) {
    ucs4_t uc = 0;
    int n = u8_mbtouc(&uc, p, static_cast<size_t>(end - p));
    mapped.push_back(map(uc));
    // When the decoder reports no length, the loop still moves one byte, so bad UTF-8 cannot stall
    // it.
    p += n > 0 ? n : 1;
  }
  return mapped;
}

// Unicode simple case folding: each code point stands for its whole case
// class. The Turkic dotted and dotless i fold only to themselves.
std::u32string SimpleFold(std::string_view text) {
  // Upper then lower puts both cases of a letter on one code point: "Repo" and "REPO" both fold to
  // "repo". U+0130 and U+0131 are kept as they are, so neither one equals a plain "i".
  return MapCodePoints(
      text, [](ucs4_t uc) { return uc == 0x130 || uc == 0x131 ? uc : uc_tolower(uc_toupper(uc)); });
}

std::u32string Lower(std::string_view text) { return MapCodePoints(text, uc_tolower); }

base::Error TypeError(const Json& value, const std::string& field, const std::string& type) {
  return base::Error::New("json: cannot unmarshal " + JsonTypeName(value) + " into field " + field +
                          " of type " + type);
}

// Takes the member `key` of `object` into `field` when it is a string.
void TakeText(const Json& object, const std::string& key, const std::string& name, std::string& field,
              base::Error& first_err) {
  const Json* member = FindMember(object, key);
  // A missing or null member leaves the field as it was.
  if (!member || member->is_null()) return;
  if (member->is_string()) {
    field = member->get<std::string>();
  } else if (!first_err) {
    first_err = TypeError(*member, name, "string");
  }
}

}  // namespace

Json ToJson(const ZelcoraConfigData& data) {
  Json json = Json::object();
  json["CliInfoEndpoint"] = data.cli_info_endpoint;
  json["CliDownloadPage"] = data.cli_download_page;
  json["CliLatestVersion"] = data.cli_latest_version;
  json["MinCliVersion"] = data.min_cli_version;
  json["MinRecommendedCliVersion"] = data.min_recommended_cli_version;
  // An unset list is written as null and an empty list as [], so the two stay distinct after a
  // save and a reload.
  Json repos = nullptr;
  if (data.plugin_repos) {
    repos = Json::array();
    for (const PluginRepo& repo : *data.plugin_repos) {
      Json entry = Json::object();
      entry["Name"] = repo.name;
      entry["Url"] = repo.url;
      repos.push_back(std::move(entry));
    }
  }
  json["PluginRepos"] = std::move(repos);
  json["Locale"] = data.locale;
  return json;
}

base::Error FromJson(const Json& json, ZelcoraConfigData& data) {
  // A null document leaves `data` unchanged, as an empty object would.
  if (json.is_null()) return {};
  if (!json.is_object()) {
    return base::Error::New("json: cannot unmarshal " + JsonTypeName(json) + " into the host configuration");
  }
  base::Error first_err;
  TakeText(json, "CliInfoEndpoint", "CliInfoEndpoint", data.cli_info_endpoint, first_err);
  TakeText(json, "CliDownloadPage", "CliDownloadPage", data.cli_download_page, first_err);
  TakeText(json, "CliLatestVersion", "CliLatestVersion", data.cli_latest_version, first_err);
  TakeText(json, "MinCliVersion", "MinCliVersion", data.min_cli_version, first_err);
  TakeText(json, "MinRecommendedCliVersion", "MinRecommendedCliVersion", data.min_recommended_cli_version,
           first_err);
  TakeText(json, "Locale", "Locale", data.locale, first_err);
  if (const Json* repos = FindMember(json, "PluginRepos")) {
    if (repos->is_null()) {
      data.plugin_repos.reset();
    } else if (!repos->is_array()) {
      if (!first_err) first_err = TypeError(*repos, "PluginRepos", "list");
    } else {
      // A present array replaces the whole list.
      data.plugin_repos.emplace();
      for (const Json& entry : *repos) {
        PluginRepo repo;
        if (entry.is_object()) {
          TakeText(entry, "Name", "PluginRepos.Name", repo.name, first_err);
          TakeText(entry, "Url", "PluginRepos.Url", repo.url, first_err);
        } else if (!entry.is_null() && !first_err) {
          // A wrong-typed entry is still appended, as an empty repo, so positions match the file;
          // null entries also become empty repos.
          first_err = TypeError(entry, "PluginRepos", "PluginRepo");
        }
        data.plugin_repos->push_back(std::move(repo));
      }
    }
  }
  return first_err;
}

CoreConfig::CoreConfig(base::Expected<std::string> path, base::Expected<std::string> cf_file,
                       ErrorHandler err_handler)
    : on_error_(std::move(err_handler)),
      persistor_(path ? *path : std::string()),
      cf_(std::move(cf_file), on_error_),
      blocked_(path.GetError()) {}

std::unique_ptr<CoreConfig> NewCoreConfig(const HomeDirs& dirs, ErrorHandler err_handler) {
  base::Expected<std::string> path = dirs.host_dir;
  if (path) path = JoinPath({*path, "config.json"});
  return std::make_unique<CoreConfig>(std::move(path), dirs.cf_file, std::move(err_handler));
}

// Runs once, under whichever lock the first caller holds.
base::Error CoreConfig::LoadFile() {
  // A stored failure is returned again.
  if (blocked_) return blocked_;
  Json json;
  base::Error err = persistor_.Load(json);
  if (!err) err = FromJson(json, data_);
  if (!err) return {};
  if (!err.Is(ErrNotExist())) {
    // Any error other than a missing file, including a type error after FromJson has filled part
    // of data_, blocks later saves.
    blocked_ = err;
    return err;
  }
  // A missing file starts from defaults with one plugin repository, written at once; a failed save
  // is reported but does not set blocked_.
  data_ = ZelcoraConfigData{};
  data_.plugin_repos = std::vector<runtime::PluginRepo>{
      {std::string(base::kPluginRepoName), std::string(base::kPluginRepoUrl)}};
  return persistor_.Save(ToJson(data_));
}

void CoreConfig::EnsureLoaded() {
  base::Error report;
  // Only the caller that runs the load sees its error; later callers get nothing reported.
  std::call_once(init_once_, [&] { report = LoadFile(); });
  // Reported outside the guard, so a handler that throws cannot cause a reload.
  if (report && on_error_) on_error_(report);
}

template <typename Field>
Field CoreConfig::Read(Field ZelcoraConfigData::*field) {
  std::shared_lock guard(lock_);
  EnsureLoaded();
  return data_.*field;
}

template <typename Change>
void CoreConfig::Write(Change change) {
  std::unique_lock guard(lock_);
  EnsureLoaded();
  // The change is applied before the blocked check, so it lives in memory even when it cannot be
  // saved.
  change(data_);
  base::Error err;
  if (blocked_) {
    // A file that could not be read or decoded is the user's to repair; the
    // change stays in memory.
    err = base::Error::Wrap("cannot update " + persistor_.FilePath() + ": " + blocked_.Message(), blocked_);
  } else {
    err = persistor_.Save(ToJson(data_));
  }
  if (err && on_error_) on_error_(err);
}

std::string CoreConfig::CliDownloadPage() {
  std::string page = Read(&ZelcoraConfigData::cli_download_page);
  // An empty stored value, or one never set, falls back to the built-in page; the same holds for
  // CliInfoEndpoint.
  return page.empty() ? std::string(base::kCliDownloadPage) : page;
}

std::string CoreConfig::CliInfoEndpoint() {
  std::string endpoint = Read(&ZelcoraConfigData::cli_info_endpoint);
  return endpoint.empty() ? std::string(base::kCliInfoEndpoint) : endpoint;
}

std::string CoreConfig::CliLatestVersion() { return Read(&ZelcoraConfigData::cli_latest_version); }

std::string CoreConfig::DopplerEndpoint() {
  std::string endpoint = cf_.LoggregatorEndpoint();
  constexpr std::string_view kFrom = "loggregator";
  if (size_t at = endpoint.find(kFrom); at != std::string::npos)
    endpoint.replace(at, kFrom.size(), "doppler");
  return endpoint;
}

// Both the API version and the endpoint must be set in the Cloud Foundry file.
bool CoreConfig::HasAPIEndpoint() { return !cf_.ApiVersion().empty() && !cf_.ApiEndpoint().empty(); }

bool CoreConfig::HasOrganization() {
  runtime::OrganizationFields org = cf_.OrganizationFields();
  return !org.guid.empty() && !org.name.empty();
}

bool CoreConfig::HasSpace() {
  runtime::SpaceFields space = cf_.SpaceFields();
  return !space.guid.empty() && !space.name.empty();
}

bool CoreConfig::IsLoggedIn() { return !cf_.AccessToken().empty(); }

bool CoreConfig::IsMinCliVersion(const std::string& version) {
  // Segments compare by value, so "6.10" meets a minimum of "6.9".
  return CompareVersion(version, MinCliVersion()) >= 0;
}

std::string CoreConfig::Locale() { return Read(&ZelcoraConfigData::locale); }
std::string CoreConfig::MinCliVersion() { return Read(&ZelcoraConfigData::min_cli_version); }
std::string CoreConfig::MinRecommendedCliVersion() {
  return Read(&ZelcoraConfigData::min_recommended_cli_version);
}

std::pair<runtime::PluginRepo, bool> CoreConfig::PluginRepo(const std::string& name) {
  const std::u32string wanted = SimpleFold(name);
  // Works on a copy of the list; the first entry whose folded name matches is moved out and
  // returned with true.
  for (runtime::PluginRepo& repo : PluginRepos()) {
    if (SimpleFold(repo.name) == wanted) return {std::move(repo), true};
  }
  // No match gives an empty repo and false.
  return {runtime::PluginRepo{}, false};
}

std::vector<runtime::PluginRepo> CoreConfig::PluginRepos() {
  return Read(&ZelcoraConfigData::plugin_repos).value_or(std::vector<runtime::PluginRepo>{});
}

void CoreConfig::SetCliInfoEndpoint(const std::string& endpoint) {
  Write([&](ZelcoraConfigData& d) { d.cli_info_endpoint = endpoint; });
}
void CoreConfig::SetCliDownloadPage(const std::string& url) {
  Write([&](ZelcoraConfigData& d) { d.cli_download_page = url; });
}
void CoreConfig::SetCliLatestVersion(const std::string& version) {
  Write([&](ZelcoraConfigData& d) { d.cli_latest_version = version; });
}
void CoreConfig::SetMinCliVersion(const std::string& min_cli_version) {
  Write([&](ZelcoraConfigData& d) { d.min_cli_version = min_cli_version; });
}
void CoreConfig::SetMinRecommendedCliVersion(const std::string& min_recommended_cli_version) {
  Write([&](ZelcoraConfigData& d) { d.min_recommended_cli_version = min_recommended_cli_version; });
}

void CoreConfig::SetPluginRepo(const runtime::PluginRepo& repo) {
  Write([&](ZelcoraConfigData& d) {
    if (!d.plugin_repos) d.plugin_repos.emplace();
    // Appends without looking for a repo of the same name.
    d.plugin_repos->push_back(repo);
  });
}

void CoreConfig::UnSetPluginRepo(const std::string& repo_name) {
  // Removal matches names by lowercasing, not by the folding that PluginRepo uses.
  const std::u32string wanted = Lower(repo_name);
  Write([&](ZelcoraConfigData& d) {
    // With no list, nothing changes, but Write still saves the document.
    if (!d.plugin_repos) return;
    auto& repos = *d.plugin_repos;
    for (auto it = repos.begin(); it != repos.end(); ++it) {
      if (Lower(it->name) == wanted) {
        repos.erase(it);
        return;
      }
    }
  });
}

void CoreConfig::SetLocale(const std::string& locale) {
  Write([&](ZelcoraConfigData& d) { d.locale = locale; });
}

}  // namespace runtime
