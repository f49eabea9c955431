#include "i18n/translate.h"

#include <gtest/gtest.h>

#include <string>

namespace i18n {
namespace {

class FakeDetector : public Detector {
 public:
  FakeDetector(std::string locale, std::string lang) : locale_(std::move(locale)), lang_(std::move(lang)) {}
  std::string DetectLanguage() const override { return lang_; }
  std::string DetectLocale() const override { return locale_; }

 private:
  std::string locale_, lang_;
};

TEST(LocaleTest, SupportedLocaleAndLanguage) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"en-US", "en_US"},   {"en-us", "en_US"},
               {"EN-US", "en_US"},   {"en-GB", ""},
               {"zh-TW", "zh_Hant"}, {"zh-HK", "zh_Hant"},
               {"zh-CN", "zh_Hans"}, {"zh-SG", "zh_Hans"},
               {"zh-Hans-CN", ""},   {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(SupportedLocale(c.in), c.out) << c.in;
  EXPECT_EQ(NormalizeLocale("zh-Hans-CN"), "zh_hans-cn");
  EXPECT_EQ(DefaultLocaleForLang("EN"), "en_US");
  EXPECT_EQ(DefaultLocaleForLang("eng"), "");
  EXPECT_EQ(DefaultLocaleForLang(""), "");
}

// The first non-empty of LC_ALL, LC_MESSAGES and LANG, without its encoding
// and modifier; C and POSIX name no language.
TEST(LocaleTest, SystemLocaleIsTheFirstVariableSet) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* locale;
    const char* language;
  } cases[] = {
      {"", "", "", "", ""},
      {"", "de_DE.UTF-8", "ja_JP", "de_DE", "de"},
      {"fr_FR@euro", "de_DE", "ja_JP", "fr_FR", "fr"},
      {"", "", "en-GB.UTF-8", "en-GB", "en"},
      {"C.UTF-8", "de_DE", "", "", ""},
      {"", "POSIX", "ja_JP", "", ""},
  };
  for (const auto& c : cases) {
    const SystemLocaleDetector detector(c.lc_all, c.lc_messages, c.lang);
    EXPECT_EQ(detector.DetectLocale(), c.locale) << c.lc_all << "|" << c.lc_messages << "|" << c.lang;
    EXPECT_EQ(detector.DetectLanguage(), c.language) << c.lc_all << "|" << c.lc_messages << "|" << c.lang;
  }
}

TEST(TranslateTest, FillsKnownIdsAndKeepsUnknownOnes) {
  for (const auto& d : {FakeDetector("fr-FR", "fr"), FakeDetector("", ""), FakeDetector("en-GB", "en")}) {
    auto t = Init("", d);
    EXPECT_EQ(t("Error: {{.Err}}\n", {{"Err", base::Error::New("boom")}}), "Error: boom\n");
    EXPECT_EQ(t("Not {{.In}} the catalogue", {{"In", "x"}}), "Not {{.In}} the catalogue");
  }
  // A host locale without a catalogue of its own still shows the messages.
  auto t = Init("de_DE", FakeDetector("", ""));
  EXPECT_EQ(t("Error on getting {{.ResourceType}}.\n", {{"ResourceType", "x"}}), "Error on getting x.\n");
}

TEST(TranslateTest, ProcessWideFunctionDefaultsToIdentity) {
  SetT(nullptr);
  EXPECT_EQ(T("Error: {{.Err}}\n", {{"Err", "x"}}), "Error: {{.Err}}\n");
  SetT(Init("en_US", FakeDetector("", "")));
  EXPECT_EQ(T("Error: {{.Err}}\n", {{"Err", "x"}}), "Error: x\n");
  SetT(nullptr);
}

}  // namespace
}  // namespace i18n
