// Message texts: {{.Name}} templates, printf-style formats, quoting, number
// forms, T over catalogue ids with arbitrary values, colour and width of
// arbitrary text, and the locale helpers.
//
// Input: one selector byte, then template NUL value NUL value ...; the first
// byte of each value word picks its kind (text, integer, float, boolean,
// error, list).
#include <unictype.h>
#include <unistr.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "base/format.h"
#include "fuzz_util.h"
#include "i18n/catalog_data.h"
#include "i18n/translate.h"
#include "terminal/color.h"
#include "terminal/width.h"

namespace {

const std::vector<std::string>& CatalogueIds() {
  static const std::vector<std::string> kIds = [] {
    std::vector<std::string> out;
    for (size_t i = 0; i < i18n::kEnUsCatalogSize; ++i) out.emplace_back(i18n::kEnUsCatalog[i].id);
    return out;
  }();
  return kIds;
}

base::Arg MakeArg(const std::string& word) {
  if (word.empty()) return base::Arg(std::string());
  const std::string rest = word.substr(1);
  switch (static_cast<uint8_t>(word[0]) % 6) {
    case 0:
      return base::Arg(rest);
    case 1: {
      std::int64_t v = 0;
      std::memcpy(&v, rest.data(), std::min(rest.size(), sizeof v));
      return base::Arg(static_cast<long long>(v));
    }
    case 2: {
      double d = 0;
      std::memcpy(&d, rest.data(), std::min(rest.size(), sizeof d));
      return base::Arg(d);
    }
    case 3:
      return base::Arg(!rest.empty() && rest[0] & 1);
    case 4:
      return base::Arg(rest.empty() ? base::Error() : base::Error::New(rest));
    default: {
      std::vector<std::string> list;
      size_t start = 0;
      while (start <= rest.size()) {
        size_t comma = rest.find(',', start);
        list.push_back(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      return base::Arg(std::move(list));
    }
  }
}

// Valid UTF-8 in double quotes whose every character is printable (a
// letter, mark, number, punctuation, symbol or the ASCII space).
void CheckQuote(const std::string& text) {
  std::string q = base::Quote(text);
  if (q.size() < 2 || q.front() != '"' || q.back() != '"') fuzz::Violation("quote without quotes");
  const auto* p = reinterpret_cast<const uint8_t*>(q.data());
  const uint8_t* end = p + q.size();
  while (p < end) {
    ucs4_t uc = 0;
    int n = u8_mbtoucr(&uc, p, static_cast<size_t>(end - p));
    if (n <= 0) fuzz::Violation("invalid UTF-8 in quoted text");
    bool printable =
        uc == ' ' ||
        uc_is_general_category(
            uc,
            uc_general_category_or(
                uc_general_category_or(UC_CATEGORY_L, UC_CATEGORY_M),
                uc_general_category_or(uc_general_category_or(UC_CATEGORY_N, UC_CATEGORY_P), UC_CATEGORY_S)));
    if (!printable) fuzz::Violation("unprintable character in quoted text: U+" + std::to_string(uc));
    p += n;
  }
}

// Decolorize removes exactly what the colour pattern matches.
void CheckDecolorize(const std::string& text) {
  static const std::regex kPattern("\x1B\\[([0-9]{1,2}(;[0-9]{1,2})?)?[m|K]");
  if (terminal::Decolorize(text) != std::regex_replace(text, kPattern, "")) {
    fuzz::Violation("Decolorize differs from its pattern");
  }
}

// The shortest form reads back to the same number; exponent form from one
// million on and below 0.0001.
void CheckFloat(double d) {
  std::string text = base::FormatFloat(d);
  if (!std::isfinite(d)) return;
  if (std::strtod(text.c_str(), nullptr) != d) fuzz::Violation("FormatFloat does not read back: " + text);
  double a = std::fabs(d);
  bool exponent = text.find('e') != std::string::npos;
  if (a != 0 && exponent != (a >= 1e6 || a < 1e-4)) fuzz::Violation("FormatFloat layout: " + text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitProcess();
  setenv("ZELCORA_COLOR", "true", 1);  // colour sequences in every coloured value
  terminal::InitColorSupport();
  (void)CatalogueIds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  std::vector<std::string> words =
      fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  words.resize(std::max<size_t>(words.size(), 1));
  const std::string& text = words[0];

  base::Args args;
  base::Values values;
  const char* names[] = {"Err", "Cmd", "Name", "Usage", "typ", "name", "SpaceName", "Num"};
  for (size_t i = 1; i < words.size(); ++i) {
    args.push_back(MakeArg(words[i]));
    // Odd words also name themselves, so templates can refer to any text.
    values.insert_or_assign(i % 2 ? words[i] : std::string(names[i % 8]), args.back());
    values.insert_or_assign(std::string(names[i % 8]), args.back());
  }

  std::string formatted = base::Sprintf(text, args);
  if (args.empty() && text.find('%') == std::string::npos && formatted != text) {
    fuzz::Violation("Sprintf changed a text without verbs");
  }
  std::string filled = base::FillTemplate(text, values);
  if (text.find("{{.") == std::string::npos && filled != text) {
    fuzz::Violation("FillTemplate changed a text without placeholders");
  }
  CheckQuote(text);
  for (const auto& arg : args) {
    if (const double* d = std::get_if<double>(&arg.Get())) CheckFloat(*d);
  }

  const auto& ids = CatalogueIds();
  (void)i18n::T(ids[selector % ids.size()], values);
  (void)i18n::T(text, values);

  std::string colored = terminal::ColorizeBold(text, 31 + selector % 8);
  if (terminal::Decolorize(colored) != terminal::Decolorize(text)) fuzz::Violation("colour not removed");
  CheckDecolorize(text);
  (void)terminal::DisplayWidth(text);
  (void)terminal::CharCount(text);

  (void)i18n::NormalizeLocale(text);
  (void)i18n::SupportedLocale(text);
  (void)i18n::DefaultLocaleForLang(text);
  if ((selector & 0xF0) == 0xF0) {
    // A host file may name any locale; the catalogue behind it must load.
    (void)i18n::InitWithLocale(text)("Error: {{.Err}}\n", values);
  }
  return 0;
}
