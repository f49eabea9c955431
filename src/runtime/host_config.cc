#include "runtime/host_config.h"

#include <unicase.h>
#include <unistr.h>

#include "base/deployment.h"
#include "runtime/cf_tool.h"
#include "runtime/json_keys.h"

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
    p += n > 0 ? n : 1;
  }
  return mapped;
}

// Unicode simple case folding: each code point stands for its whole case
// class. The Turkic dotted and dotless i fold only to themselves.
std::u32string SimpleFold(std::string_view text) {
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
              base::Error& firstErr) {
  const Json* member = FindMember(object, key);
  if (!member || member->is_null()) return;
  if (member->is_string()) {
    field = member->get<std::string>();
  } else if (!firstErr) {
    firstErr = TypeError(*member, name, "string");
  }
}

}  // namespace

Json ToJson(const ZelcoraConfigData& data) {
  Json json = Json::object();
  json["CliInfoEndpoint"] = data.CliInfoEndpoint;
  json["CliDownloadPage"] = data.CliDownloadPage;
  json["CliLatestVersion"] = data.CliLatestVersion;
  json["MinCliVersion"] = data.MinCliVersion;
  json["MinRecommendedCliVersion"] = data.MinRecommendedCliVersion;
  Json repos = nullptr;
  if (data.PluginRepos) {
    repos = Json::array();
    for (const PluginRepo& repo : *data.PluginRepos) {
      Json entry = Json::object();
      entry["Name"] = repo.Name;
      entry["Url"] = repo.Url;
      repos.push_back(std::move(entry));
    }
  }
  json["PluginRepos"] = std::move(repos);
  json["Locale"] = data.Locale;
  return json;
}

base::Error FromJson(const Json& json, ZelcoraConfigData& data) {
  if (json.is_null()) return {};
  if (!json.is_object()) {
    return base::Error::New("json: cannot unmarshal " + JsonTypeName(json) + " into the host configuration");
  }
  base::Error firstErr;
  TakeText(json, "CliInfoEndpoint", "CliInfoEndpoint", data.CliInfoEndpoint, firstErr);
  TakeText(json, "CliDownloadPage", "CliDownloadPage", data.CliDownloadPage, firstErr);
  TakeText(json, "CliLatestVersion", "CliLatestVersion", data.CliLatestVersion, firstErr);
  TakeText(json, "MinCliVersion", "MinCliVersion", data.MinCliVersion, firstErr);
  TakeText(json, "MinRecommendedCliVersion", "MinRecommendedCliVersion", data.MinRecommendedCliVersion,
           firstErr);
  TakeText(json, "Locale", "Locale", data.Locale, firstErr);
  if (const Json* repos = FindMember(json, "PluginRepos")) {
    if (repos->is_null()) {
      data.PluginRepos.reset();
    } else if (!repos->is_array()) {
      if (!firstErr) firstErr = TypeError(*repos, "PluginRepos", "list");
    } else {
      data.PluginRepos.emplace();
      for (const Json& entry : *repos) {
        PluginRepo repo;
        if (entry.is_object()) {
          TakeText(entry, "Name", "PluginRepos.Name", repo.Name, firstErr);
          TakeText(entry, "Url", "PluginRepos.Url", repo.Url, firstErr);
        } else if (!entry.is_null() && !firstErr) {
          firstErr = TypeError(entry, "PluginRepos", "PluginRepo");
        }
        data.PluginRepos->push_back(std::move(repo));
      }
    }
  }
  return firstErr;
}

coreConfig::coreConfig(std::string path, ErrorHandler errHandler)
    : onError_(std::move(errHandler)), persistor_(std::move(path)), cf_(CFConfig::DefaultPath(), onError_) {}

std::unique_ptr<coreConfig> NewCoreConfig(ErrorHandler errHandler) {
  return NewCoreConfigFromPath(ConfigFilePath(), std::move(errHandler));
}

std::unique_ptr<coreConfig> NewCoreConfigFromPath(const std::string& path, ErrorHandler errHandler) {
  return std::make_unique<coreConfig>(path, std::move(errHandler));
}

// Runs once, under whichever lock the first caller holds.
base::Error coreConfig::LoadFile() {
  Json json;
  base::Error err = persistor_.Load(json);
  if (!err) err = FromJson(json, data_);
  if (!err) return {};
  if (!err.Is(ErrNotExist())) {
    blocked_ = err;
    return err;
  }
  data_ = ZelcoraConfigData{};
  data_.PluginRepos = std::vector<runtime::PluginRepo>{
      {std::string(base::kPluginRepoName), std::string(base::kPluginRepoUrl)}};
  return persistor_.Save(ToJson(data_));
}

void coreConfig::EnsureLoaded() {
  base::Error report;
  std::call_once(initOnce_, [&] { report = LoadFile(); });
  // Reported outside the guard, so a handler that throws cannot cause a reload.
  if (report && onError_) onError_(report);
}

template <typename Field>
Field coreConfig::Read(Field ZelcoraConfigData::*field) {
  std::shared_lock guard(lock_);
  EnsureLoaded();
  return data_.*field;
}

template <typename Change>
void coreConfig::Write(Change change) {
  std::unique_lock guard(lock_);
  EnsureLoaded();
  change(data_);
  base::Error err;
  if (blocked_) {
    // A file that could not be read or decoded is the user's to repair; the
    // change stays in memory.
    err = base::Error::Wrap("cannot update " + persistor_.FilePath() + ": " + blocked_.Message(), blocked_);
  } else {
    err = persistor_.Save(ToJson(data_));
  }
  if (err && onError_) onError_(err);
}

std::string coreConfig::CliDownloadPage() {
  std::string page = Read(&ZelcoraConfigData::CliDownloadPage);
  return page.empty() ? std::string(base::kCliDownloadPage) : page;
}

std::string coreConfig::CliInfoEndpoint() {
  std::string endpoint = Read(&ZelcoraConfigData::CliInfoEndpoint);
  return endpoint.empty() ? std::string(base::kCliInfoEndpoint) : endpoint;
}

std::string coreConfig::CliLatestVersion() { return Read(&ZelcoraConfigData::CliLatestVersion); }

std::string coreConfig::DopplerEndpoint() {
  std::string endpoint = cf_.LoggregatorEndpoint();
  constexpr std::string_view kFrom = "loggregator";
  if (size_t at = endpoint.find(kFrom); at != std::string::npos)
    endpoint.replace(at, kFrom.size(), "doppler");
  return endpoint;
}

bool coreConfig::HasAPIEndpoint() { return !cf_.ApiVersion().empty() && !cf_.ApiEndpoint().empty(); }

bool coreConfig::HasOrganization() {
  runtime::OrganizationFields org = cf_.OrganizationFields();
  return !org.Guid.empty() && !org.Name.empty();
}

bool coreConfig::HasSpace() {
  runtime::SpaceFields space = cf_.SpaceFields();
  return !space.Guid.empty() && !space.Name.empty();
}

bool coreConfig::IsLoggedIn() { return !cf_.AccessToken().empty(); }

bool coreConfig::IsMinCliVersion(const std::string& version) {
  return CompareVersion(version, MinCliVersion()) >= 0;
}

std::string coreConfig::Locale() { return Read(&ZelcoraConfigData::Locale); }
std::string coreConfig::MinCliVersion() { return Read(&ZelcoraConfigData::MinCliVersion); }
std::string coreConfig::MinRecommendedCliVersion() {
  return Read(&ZelcoraConfigData::MinRecommendedCliVersion);
}

std::pair<runtime::PluginRepo, bool> coreConfig::PluginRepo(const std::string& name) {
  const std::u32string wanted = SimpleFold(name);
  for (runtime::PluginRepo& repo : PluginRepos()) {
    if (SimpleFold(repo.Name) == wanted) return {std::move(repo), true};
  }
  return {runtime::PluginRepo{}, false};
}

std::vector<runtime::PluginRepo> coreConfig::PluginRepos() {
  return Read(&ZelcoraConfigData::PluginRepos).value_or(std::vector<runtime::PluginRepo>{});
}

void coreConfig::SetCliInfoEndpoint(const std::string& endpoint) {
  Write([&](ZelcoraConfigData& d) { d.CliInfoEndpoint = endpoint; });
}
void coreConfig::SetCliDownloadPage(const std::string& url) {
  Write([&](ZelcoraConfigData& d) { d.CliDownloadPage = url; });
}
void coreConfig::SetCliLatestVersion(const std::string& version) {
  Write([&](ZelcoraConfigData& d) { d.CliLatestVersion = version; });
}
void coreConfig::SetMinCliVersion(const std::string& minCliVersion) {
  Write([&](ZelcoraConfigData& d) { d.MinCliVersion = minCliVersion; });
}
void coreConfig::SetMinRecommendedCliVersion(const std::string& minRecommendedCliVersion) {
  Write([&](ZelcoraConfigData& d) { d.MinRecommendedCliVersion = minRecommendedCliVersion; });
}

void coreConfig::SetPluginRepo(const runtime::PluginRepo& repo) {
  Write([&](ZelcoraConfigData& d) {
    if (!d.PluginRepos) d.PluginRepos.emplace();
    d.PluginRepos->push_back(repo);
  });
}

void coreConfig::UnSetPluginRepo(const std::string& repoName) {
  const std::u32string wanted = Lower(repoName);
  Write([&](ZelcoraConfigData& d) {
    if (!d.PluginRepos) return;
    auto& repos = *d.PluginRepos;
    for (auto it = repos.begin(); it != repos.end(); ++it) {
      if (Lower(it->Name) == wanted) {
        repos.erase(it);
        return;
      }
    }
  });
}

void coreConfig::SetLocale(const std::string& locale) {
  Write([&](ZelcoraConfigData& d) { d.Locale = locale; });
}

}  // namespace runtime
