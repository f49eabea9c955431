#include "runtime/json_keys.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace runtime {
namespace {

using Json = nlohmann::ordered_json;

// The host's files are read without regard to letter case, and of two keys
// that differ only by it the later one counts, as the host's decoder does.
TEST(JsonKeysTest, FindsMembersInAnyLetterCaseTheLastOneWinning) {
  Json object = Json::parse(R"({"Target":"a","TARGET":"b","other":1,"target":"c","Locale":"de"})");
  const Json& read_only = object;
  ASSERT_NE(FindMember(read_only, "target"), nullptr);
  EXPECT_EQ(*FindMember(read_only, "tArGeT"), "c");
  EXPECT_EQ(MemberText(object, "LOCALE"), "de");
  // The member found can be changed in place.
  *FindMember(object, "locale") = "fr";
  EXPECT_EQ(object["Locale"], "fr");
  // A key is matched whole, never as a prefix.
  EXPECT_EQ(FindMember(read_only, "targe"), nullptr);
  EXPECT_EQ(FindMember(read_only, "targets"), nullptr);
}

TEST(JsonKeysTest, AnythingButAStringMemberOfAnObjectIsNoText) {
  const Json object = Json::parse(R"({"n":1,"s":null,"a":["x"],"o":{"x":"y"},"t":""})");
  for (const char* key : {"n", "s", "a", "o", "t", "missing"}) EXPECT_EQ(MemberText(object, key), "") << key;
  for (const char* text : {"[]", "\"Target\"", "3", "null"})
    EXPECT_EQ(FindMember(Json::parse(text), "Target"), nullptr) << text;
}

// The type names of the decoder's errors: numbers and booleans as the host
// names them, the rest as nlohmann does.
TEST(JsonKeysTest, TypeNamesOfDecodingErrors) {
  const struct {
    const char* json;
    const char* name;
  } cases[] = {{"1", "number"},  {"-1.5", "number"},  {"18446744073709551615", "number"},
               {"true", "bool"}, {"\"s\"", "string"}, {"[]", "array"},
               {"{}", "object"}, {"null", "null"}};
  for (const auto& c : cases) EXPECT_EQ(JsonTypeName(Json::parse(c.json)), c.name) << c.json;
}

}  // namespace
}  // namespace runtime
