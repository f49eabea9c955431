// The process-wide translation function T and the choice of locale.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/format.h"

namespace i18n {

using TranslateFunc = std::function<std::string(std::string_view id, const base::Values& values)>;

// Translates `id` (the English template) and fills its {{.Name}}
// placeholders; an id without a catalogue entry comes back unchanged.
std::string T(std::string_view id, const base::Values& values = {});

// Installs the process-wide function; called once at start-up.
void SetT(TranslateFunc t);

// A source of the operating system's locale.
class Detector {
 public:
  virtual ~Detector() = default;
  virtual std::string DetectLanguage() const = 0;  // "en"
  virtual std::string DetectLocale() const = 0;    // "en-US"
};

// The first non-empty of LC_ALL, LC_MESSAGES, LANG (as main read them), as
// the C library chooses.
class SystemLocaleDetector : public Detector {
 public:
  SystemLocaleDetector(std::string_view lc_all, std::string_view lc_messages, std::string_view lang);
  std::string DetectLanguage() const override;
  std::string DetectLocale() const override;

 private:
  std::string locale_;
};

extern const std::vector<std::string> kSupportedLocales;

// Chooses the locale: the host's (`config_locale`, unchanged) when set, else
// the operating system's, else en_US; returns the translate function.
TranslateFunc Init(std::string_view config_locale, const Detector& detector);

TranslateFunc InitWithLocale(std::string_view locale);
std::string SupportedLocale(std::string_view locale);
std::string NormalizeLocale(std::string_view locale);
std::string DefaultLocaleForLang(std::string_view lang);

}  // namespace i18n
