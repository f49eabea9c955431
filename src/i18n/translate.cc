/*
 * Holds the process-wide translate function and picks a locale. Init tries the configured locale,
 * then the detector's locale, then its language, then en_US. Whatever it picks, the function it
 * returns looks ids up in the compiled English table. SetT installs that function and T calls it.
 */
#include "i18n/translate.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "base/strings.h"
#include "i18n/catalog_data.h"

namespace i18n {
namespace {

TranslateFunc& Current() {
  // Empty until SetT runs, so T called before start-up returns each id unchanged.
  static TranslateFunc t;
  return t;
}

std::string LocaleOf(std::initializer_list<std::string_view> values) {
  for (std::string_view v : values) {
    if (!v.empty()) {
      // The first non-empty value decides alone: "en_US.UTF-8" gives "en_US", and "C.UTF-8" gives
      // "C", which means no locale, without the later values being looked at.
      std::string s(v.substr(0, v.find_first_of(".@")));  // drop the encoding and modifier
      if (s == "C" || s == "POSIX") return "";
      return s;
    }
  }
  return "";
}

}  // namespace

const std::vector<std::string> kSupportedLocales = {"en_US"};

std::string T(std::string_view id, const base::Values& values) {
  const auto& t = Current();
  if (!t) return std::string(id);
  return t(id, values);
}

void SetT(TranslateFunc t) { Current() = std::move(t); }

SystemLocaleDetector::SystemLocaleDetector(std::string_view lc_all, std::string_view lc_messages,
                                           std::string_view lang)
    : locale_(LocaleOf({lc_all, lc_messages, lang})) {}

std::string SystemLocaleDetector::DetectLocale() const { return locale_; }

std::string SystemLocaleDetector::DetectLanguage() const {
  // "en_US" gives "en"; a locale without a separator comes back whole.
  return locale_.substr(0, locale_.find_first_of("-_"));
}

std::string NormalizeLocale(std::string_view locale) {
  std::string s(locale);
  // Only the first hyphen becomes an underscore, then the whole text is lowered: "en-US" gives
  // "en_us".
  if (auto p = s.find('-'); p != std::string::npos) s[p] = '_';
  return base::Lower(s);
}

std::string SupportedLocale(std::string_view locale) {
  std::string n = NormalizeLocale(locale);
  for (const auto& l : kSupportedLocales) {
    if (base::Lower(l) == n) return l;
  }
  // These Chinese regions map to script locales that kSupportedLocales does not list.
  if (n == "zh_cn" || n == "zh_sg") return "zh_Hans";
  if (n == "zh_hk" || n == "zh_tw") return "zh_Hant";
  return "";
}

std::string DefaultLocaleForLang(std::string_view lang) {
  if (lang.empty()) return "";
  std::string l = base::Lower(lang);
  for (const auto& s : kSupportedLocales) {
    // Compares the first two characters of each supported locale, so "EN" finds "en_US" but a
    // three-letter code such as "eng" finds nothing.
    if (s.substr(0, 2) == l) return s;
  }
  return "";
}

TranslateFunc InitWithLocale(std::string_view locale) {
  // English is the one catalogue embedded, and what a locale without its own
  // shows: every locale reads the table made of it at build time.
  return [](std::string_view id, const base::Values& values) -> std::string {
    // The last entry of an id wins, as when the catalogue is read in order.
    for (size_t i = kEnUsCatalogSize; i-- > 0;) {
      const CatalogEntry& entry = kEnUsCatalog[i];
      if (entry.id != id) continue;
      if (entry.translation.find("{{") == std::string_view::npos) return std::string(entry.translation);
      return base::FillTemplate(entry.translation, values);
    }
    return std::string(id);
  };
}

TranslateFunc Init(std::string_view config_locale, const Detector& detector) {
  std::string locale(config_locale);
  if (locale.empty()) locale = SupportedLocale(detector.DetectLocale());
  if (locale.empty()) locale = DefaultLocaleForLang(detector.DetectLanguage());
  if (locale.empty()) locale = "en_US";
  return InitWithLocale(locale);
}

}  // namespace i18n
