#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include "i18n/assets.h"
#include "i18n/translate.h"

namespace i18n {
namespace {

TEST(AssetTest, CatalogueHasTheListedContent) {
  std::string bytes;
  ASSERT_FALSE(Asset(kCatalogAssetName, bytes));
  EXPECT_EQ(bytes.size(), 10834u);
  auto doc = nlohmann::json::parse(bytes);
  ASSERT_EQ(doc.size(), 85u);
  for (const auto& e : doc) EXPECT_EQ(e["id"], e["translation"]);
  EXPECT_EQ(doc[0]["id"], "print the default flag values and exit without executing the command");
  EXPECT_EQ(doc[84]["id"], "Getting {{.typ}} '{{.name}}' in space {{.SpaceName}}...");
  EXPECT_EQ(bytes.substr(0, 10), "[\n   {\n   ");
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "   }\n]\n");
}

TEST(AssetTest, NamesAndErrors) {
  std::string a, b;
  ASSERT_FALSE(Asset("vpn-plugin\\i18n\\resources\\en_US.all.json", a));
  ASSERT_FALSE(Asset(kCatalogAssetName, b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(Asset("vpn-plugin/i18n/resources/EN_US.all.json", a).Message(),
            "Asset vpn-plugin/i18n/resources/EN_US.all.json not found");
  EXPECT_EQ(Asset("x\\fr_FR.all.json", a).Message(), "Asset x\\fr_FR.all.json not found");
}

TEST(AssetTest, CorruptDataIsReported) {
  std::string out;
  auto err = BindataRead("not gzip at all", "a\"b", out);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message().rfind("Read \"a\\\"b\": ", 0), 0u) << err.Message();
}

std::string Gzip(const std::string& text) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&zs, text.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

TEST(AssetTest, DataThatUnpacksToManyTimesItsSize) {
  std::string text;
  for (int i = 0; text.size() < (1u << 20); ++i) text += "line " + std::to_string(i % 7) + "\n";
  std::string packed = Gzip(text);
  ASSERT_LT(packed.size() * 100, text.size());
  std::string out;
  ASSERT_FALSE(BindataRead(packed, "big", out));
  EXPECT_EQ(out, text);
  // Bytes after the stream hide the stated size: the result grows as it fills.
  ASSERT_FALSE(BindataRead(packed + std::string("\x01\x00\x00\x00", 4), "big", out));
  EXPECT_EQ(out, text);
  EXPECT_TRUE(BindataRead(packed.substr(0, packed.size() - 4), "big", out));
  EXPECT_TRUE(BindataRead(packed.substr(0, packed.size() / 2), "big", out));
  EXPECT_TRUE(BindataRead("", "big", out));
}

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

// The table made at build time says what reading the embedded catalogue
// says, for every id of it.
TEST(TranslateTest, BuiltInTableMatchesTheCatalogue) {
  std::string bytes;
  ASSERT_FALSE(Asset(kCatalogAssetName, bytes));
  Catalog catalog;
  ASSERT_FALSE(ReadCatalog(bytes, "en_US.all.json", catalog));
  ASSERT_FALSE(catalog.empty());
  auto t = InitWithLocale("en_US");
  const base::Values values = {{"Err", "e"}, {"typ", "ike"}, {"name", "n"}, {"SpaceName", "dev"}};
  for (const auto& [id, translation] : catalog) {
    const std::string want =
        translation.find("{{") == std::string::npos ? translation : base::FillTemplate(translation, values);
    EXPECT_EQ(t(id, values), want) << id;
  }
}

TEST(CatalogTest, ReadsEntriesOfEveryShape) {
  Catalog catalog{{"kept", "old"}};
  ASSERT_FALSE(ReadCatalog(R"([
    {"id": "a", "translation": "A"},
    {"translation": "B2", "id": "b", "extra": {"id": "nested", "translation": ["x"]}},
    {"id": "c"},
    {"id": "d", "translation": 4},
    {"id": "e", "translation": {"id": "x"}},
    {"id": 5, "translation": "F"},
    {"id": "g", "id": "G2", "translation": "last id wins"},
    ["h", {"id": "in a list", "translation": "no"}],
    "i", 7, null,
    {"id": "kept", "translation": "new"}
  ])",
                           "t.json", catalog));
  Catalog want{{"a", "A"}, {"b", "B2"}, {"c", "c"}, {"G2", "last id wins"}, {"kept", "new"}};
  EXPECT_EQ(catalog, want);
}

TEST(CatalogTest, TextThatIsNoListChangesNothing) {
  for (std::string_view bytes : {R"({"id": "a"})", R"("a")", "", R"([{"id": "a"}] x)", R"([{"id": "a")"}) {
    Catalog catalog{{"kept", "old"}};
    base::Error err = ReadCatalog(bytes, "t.json", catalog);
    EXPECT_EQ(err.Message(), "failed to load t.json: not a JSON list of translations") << bytes;
    EXPECT_EQ(catalog, (Catalog{{"kept", "old"}})) << bytes;
  }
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
