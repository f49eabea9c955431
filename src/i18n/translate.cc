#include "i18n/translate.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "i18n/assets.h"

namespace i18n {
namespace {

TranslateFunc& Current() {
  static TranslateFunc t;
  return t;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

const char kResourceDir[] = "vpn-plugin/i18n/resources";

using Catalog = std::map<std::string, std::string, std::less<>>;

// Loads the catalogue of `locale` into `catalog`; the first failure is returned.
base::Error loadFromAsset(std::string_view locale, Catalog& catalog) {
  std::string name = std::string(locale) + ".all.json";
  std::string bytes;
  if (auto err = Asset(std::string(kResourceDir) + "/" + name, bytes)) return err;
  auto doc = nlohmann::json::parse(bytes, nullptr, false);
  if (!doc.is_array())
    return base::Error::New("failed to load " + name + ": not a JSON list of translations");
  for (const auto& entry : doc) {
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) continue;
    const auto& tr = entry.contains("translation") ? entry["translation"] : entry["id"];
    if (tr.is_string()) catalog[entry["id"].get<std::string>()] = tr.get<std::string>();
  }
  return {};
}

std::string LocaleFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      std::string s(v);
      s = s.substr(0, s.find_first_of(".@"));  // drop the encoding and modifier
      if (s == "C" || s == "POSIX") return "";
      return s;
    }
  }
  return "";
}

}  // namespace

const std::vector<std::string> SUPPORTED_LOCALES = {"en_US"};

std::string T(std::string_view id, const base::Values& values) {
  const auto& t = Current();
  if (!t) return std::string(id);
  return t(id, values);
}

void SetT(TranslateFunc t) { Current() = std::move(t); }

std::string SystemLocaleDetector::DetectLocale() const { return LocaleFromEnvironment(); }

std::string SystemLocaleDetector::DetectLanguage() const {
  std::string locale = LocaleFromEnvironment();
  return locale.substr(0, locale.find_first_of("-_"));
}

std::string normailizeLocale(std::string_view locale) {
  std::string s(locale);
  if (auto p = s.find('-'); p != std::string::npos) s[p] = '_';
  return Lower(s);
}

std::string supportedLocale(std::string_view locale) {
  std::string n = normailizeLocale(locale);
  for (const auto& l : SUPPORTED_LOCALES) {
    if (Lower(l) == n) return l;
  }
  if (n == "zh_cn" || n == "zh_sg") return "zh_Hans";
  if (n == "zh_hk" || n == "zh_tw") return "zh_Hant";
  return "";
}

std::string defaultLocaleForLang(std::string_view lang) {
  if (lang.empty()) return "";
  std::string l = Lower(lang);
  for (const auto& s : SUPPORTED_LOCALES) {
    if (s.substr(0, 2) == l) return s;
  }
  return "";
}

TranslateFunc initWithLocale(std::string_view locale) {
  auto catalog = std::make_shared<Catalog>();
  // A locale without a catalogue of its own shows the English messages.
  if (loadFromAsset(locale, *catalog)) loadFromAsset("en_US", *catalog);
  return [catalog](std::string_view id, const base::Values& values) -> std::string {
    auto it = catalog->find(id);
    if (it == catalog->end()) return std::string(id);
    if (it->second.find("{{") == std::string::npos) return it->second;
    return base::FillTemplate(it->second, values);
  };
}

TranslateFunc Init(std::string_view configLocale, const Detector& detector) {
  std::string locale(configLocale);
  if (locale.empty()) locale = supportedLocale(detector.DetectLocale());
  if (locale.empty()) locale = defaultLocaleForLang(detector.DetectLanguage());
  if (locale.empty()) locale = "en_US";
  return initWithLocale(locale);
}

}  // namespace i18n
