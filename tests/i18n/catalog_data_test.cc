#include "i18n/catalog_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "i18n/translate.h"

namespace i18n {
namespace {

// The catalogue as the source tree holds it; the build makes the table of it.
std::string CatalogueText() {
  std::ifstream in(VPN_CATALOG_JSON, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CatalogueTest, HasTheListedContent) {
  const std::string bytes = CatalogueText();
  EXPECT_EQ(bytes.size(), 10834u);
  auto doc = nlohmann::json::parse(bytes);
  ASSERT_EQ(doc.size(), 85u);
  for (const auto& e : doc) EXPECT_EQ(e["id"], e["translation"]);
  EXPECT_EQ(doc[0]["id"], "print the default flag values and exit without executing the command");
  EXPECT_EQ(doc[84]["id"], "Getting {{.typ}} '{{.name}}' in space {{.SpaceName}}...");
  EXPECT_EQ(bytes.substr(0, 10), "[\n   {\n   ");
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "   }\n]\n");
}

// The table made at build time holds every entry of the catalogue, in its
// order, and T answers each id with its translation.
TEST(CatalogueTest, BuiltInTableMatchesTheCatalogue) {
  auto doc = nlohmann::json::parse(CatalogueText());
  ASSERT_EQ(kEnUsCatalogSize, doc.size());
  auto t = InitWithLocale("en_US");
  const base::Values values = {{"Err", "e"}, {"typ", "ike"}, {"name", "n"}, {"SpaceName", "dev"}};
  for (size_t i = 0; i < doc.size(); ++i) {
    const std::string id = doc[i]["id"];
    const std::string translation = doc[i]["translation"];
    EXPECT_EQ(kEnUsCatalog[i].id, id);
    EXPECT_EQ(kEnUsCatalog[i].translation, translation);
    const std::string want =
        translation.find("{{") == std::string::npos ? translation : base::FillTemplate(translation, values);
    EXPECT_EQ(t(id, values), want) << id;
  }
}

}  // namespace
}  // namespace i18n
