#include "i18n/translate.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/strings.h"
#include "i18n/assets.h"
#include "i18n/catalog_data.h"

namespace i18n {
namespace {

TranslateFunc& Current() {
  static TranslateFunc t;
  return t;
}

// Collects the entries of a catalogue while it is read, so start-up never
// holds the whole document in memory: a list of {"id", "translation"}
// objects, where a missing translation means the id itself.
class CatalogReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit CatalogReader(Catalog& catalog) : catalog_(catalog) {}

  bool NotList() const { return not_list_; }

  bool null() override { return Scalar(); }
  bool boolean(bool) override { return Scalar(); }
  bool number_integer(number_integer_t) override { return Scalar(); }
  bool number_unsigned(number_unsigned_t) override { return Scalar(); }
  bool number_float(number_float_t, const string_t&) override { return Scalar(); }
  bool binary(binary_t&) override { return Scalar(); }
  bool string(string_t& value) override {
    if (InEntry()) {
      if (key_ == "id") {
        id_ = {Member::String, std::move(value)};
      } else if (key_ == "translation") {
        translation_ = {Member::String, std::move(value)};
      }
      return true;
    }
    return Scalar();
  }

  bool start_object(std::size_t) override {
    if (depth_ == 0) return RejectTop();
    MarkKey();
    if (++depth_ == 2) {
      entry_ = true;
      id_ = translation_ = {};
    }
    return true;
  }
  bool end_object() override {
    if (--depth_ == 1 && entry_) AddEntry();
    return true;
  }
  bool start_array(std::size_t) override {
    MarkKey();
    if (++depth_ == 2) entry_ = false;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& name) override {
    if (InEntry()) key_ = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  struct Member {
    enum State { Absent, String, Other } state = Absent;
    std::string text;
  };

  bool RejectTop() {
    not_list_ = true;
    return false;
  }
  bool Scalar() {
    if (depth_ == 0) return RejectTop();
    MarkKey();
    return true;
  }
  bool InEntry() const { return depth_ == 2 && entry_; }
  // A member of an entry that is not a string.
  void MarkKey() {
    if (!InEntry()) return;
    if (key_ == "id") id_ = {Member::Other, {}};
    if (key_ == "translation") translation_ = {Member::Other, {}};
  }
  void AddEntry() {
    if (id_.state != Member::String) return;
    const Member& tr = translation_.state == Member::Absent ? id_ : translation_;
    if (tr.state == Member::String) catalog_[id_.text] = tr.text;
  }

  Catalog& catalog_;
  int depth_ = 0;
  bool not_list_ = false;
  bool entry_ = false;  // the list element being read is an object
  std::string key_;
  Member id_, translation_;
};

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

const std::vector<std::string> kSupportedLocales = {"en_US"};

base::Error ReadCatalog(std::string_view bytes, std::string_view name, Catalog& catalog) {
  Catalog loaded;
  CatalogReader reader(loaded);
  if (!nlohmann::json::sax_parse(bytes, &reader) || reader.NotList())
    return base::Error::New("failed to load " + std::string(name) + ": not a JSON list of translations");
  // The new entries win; the old ones they do not name are kept.
  loaded.merge(catalog);
  catalog.swap(loaded);
  return {};
}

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

std::string NormalizeLocale(std::string_view locale) {
  std::string s(locale);
  if (auto p = s.find('-'); p != std::string::npos) s[p] = '_';
  return base::Lower(s);
}

std::string SupportedLocale(std::string_view locale) {
  std::string n = NormalizeLocale(locale);
  for (const auto& l : kSupportedLocales) {
    if (base::Lower(l) == n) return l;
  }
  if (n == "zh_cn" || n == "zh_sg") return "zh_Hans";
  if (n == "zh_hk" || n == "zh_tw") return "zh_Hant";
  return "";
}

std::string DefaultLocaleForLang(std::string_view lang) {
  if (lang.empty()) return "";
  std::string l = base::Lower(lang);
  for (const auto& s : kSupportedLocales) {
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
