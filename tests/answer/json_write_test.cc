#include "answer/json_write.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace answer {
namespace {

std::string Write(const std::string& text, JsonWriter::Options options = {}) {
  JsonText doc(text);
  EXPECT_TRUE(doc.Valid()) << text;
  std::string out;
  JsonWriter writer(std::move(options), [&](std::string_view piece) { out += piece; });
  writer.Value(doc, doc.Root());
  writer.Finish();
  return out;
}

bool IsPsk(std::string_view key) { return key == "psk"; }

TEST(JsonWriterTest, CompactForms) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {R"( { "a" : 1 , "b" : [ true , false , null ] , "c" : { } , "d" : [ ] } )",
       R"({"a":1,"b":[true,false,null],"c":{},"d":[]})"},
      // The service's key order stays; a repeated key is written once, with its last value.
      {R"({"z":1,"a":2})", R"({"z":1,"a":2})"},
      {R"({"a":1,"b":2,"a":3})", R"({"b":2,"a":3})"},
      {R"({"a":1,"\u0061":2})", R"({"a":2})"},
      // Numbers as written: no digit of a long id is lost.
      {R"([12345678901234567890123,1.50e+3,-0,1E-7])", R"([12345678901234567890123,1.50e+3,-0,1E-7])"},
      // Every control character escaped, C1 and DEL too; other text as UTF-8.
      {R"("\u001b[2J\u009b\u007f\n\t\"\\\/\u00e9\u4e2d")",
       "\"\\u001b[2J\\u009b\\u007f\\n\\t\\\"\\\\/\u00e9\u4e2d\""},
      {"\"\x7f\xc2\x85\xc2\xa0\"", "\"\\u007f\\u0085\xc2\xa0\""},
      {R"("")", R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(Write(c.in), std::string(c.want) + "\n") << c.in;
}

// A repeated key, however late, escaped or not, keeps its last value alone,
// nested values and all.
TEST(JsonWriterTest, ARepeatedKeyKeepsItsLastValue) {
  std::string many = "{", many_want = "{";
  for (int i = 0; i < 40; ++i) {
    many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    if (i > 0) many_want += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  }
  const std::pair<std::string, std::string> cases[] = {
      {R"({"a":{"x":[1,{"y":2,"y":3}]},"b":2,"a":3})", R"({"b":2,"a":3})"},
      {R"([{"k":1},{"k":1,"m":{"n":0},"k":2},{"k":3}])", R"([{"k":1},{"m":{"n":0},"k":2},{"k":3}])"},
      {R"({"a":{"b":{"c":1,"c":2},"d":1},"a":{"e":1}})", R"({"a":{"e":1}})"},
      {many + "\"k40\":40}", many + "\"k40\":40}"},
      {many + "\"k0\":0}", many_want + "\"k0\":0}"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Write(in), want + "\n") << in;
}

// Each value is written once, however deep the objects that repeat a key
// or spell one with escapes: rewriting an object from its start would take
// time that doubles with every level.
TEST(JsonWriterTest, RepeatedKeysAtEveryLevelWriteEachValueOnce) {
  // Deeper than small objects are read whole, and wider.
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += ",\"c" + std::to_string(i) + "\":" + std::to_string(i);
  for (const std::string& others : {std::string(), wide}) {
    for (const char* repeat : {R"("b":1,"b":2)", R"("b":1,"\u0062":2)"}) {
      std::string in = "0", want = "0";
      for (int level = 0; level < 100; ++level) {
        in = R"({"a":)" + in + "," + repeat + others + "}";
        want = R"({"a":)" + want + R"(,"b":2)" + others + "}";
      }
      EXPECT_EQ(Write(in), want + "\n") << repeat;
    }
  }
}

TEST(JsonWriterTest, LeavesOutMembersAtEveryDepth) {
  JsonWriter::Options options;
  options.leave_out = IsPsk;
  EXPECT_EQ(
      Write(R"({"psk":"x","o":{"a":1,"psk":"y","k":[{"psk":1},{"psk":[{"psk":2}]}]},"psk":3})", options),
      "{\"o\":{\"a\":1,\"k\":[{},{}]}}\n");
  EXPECT_EQ(Write(R"({"psk":1})", options), "{}\n");
}

TEST(JsonWriterTest, MasksSecretsInKeysAndValues) {
  base::Secrets secrets;
  secrets.Add("sekrit");
  JsonWriter::Options options;
  options.masked = &secrets;
  EXPECT_EQ(Write(R"({"sekrit":"a sekrit b","n":["sekrit",1],"e":"\u0073ekrit"})", options),
            "{\"[PRIVATE DATA HIDDEN]\":\"a [PRIVATE DATA HIDDEN] b\",\"n\":[\"[PRIVATE DATA HIDDEN]\",1],"
            "\"e\":\"[PRIVATE DATA HIDDEN]\"}\n");
  // A number that echoes a secret of digits is no longer written as it is.
  base::Secrets digits;
  digits.Add("12345678");
  options.masked = &digits;
  EXPECT_EQ(Write(R"([12345678,912345678.5,1234567])", options),
            "[\"[PRIVATE DATA HIDDEN]\",\"9[PRIVATE DATA HIDDEN].5\",1234567]\n");
}

TEST(JsonWriterTest, IndentsTwoSpacesALevel) {
  JsonWriter::Options options;
  options.indent = true;
  EXPECT_EQ(Write(R"({"a":[1,{"b":{}}],"c":[],"d":"x"})", options),
            "{\n"
            "  \"a\": [\n"
            "    1,\n"
            "    {\n"
            "      \"b\": {}\n"
            "    }\n"
            "  ],\n"
            "  \"c\": [],\n"
            "  \"d\": \"x\"\n"
            "}\n");
  options.leave_out = IsPsk;
  EXPECT_EQ(Write(R"({"psk":1})", options), "{}\n");
}

TEST(JsonWriterTest, ArrayOfValues) {
  JsonText doc(R"({"x":[{"n":1},{"n":2}]})");
  const size_t one = doc.First(doc.ValueOf(doc.First(doc.Root())));
  for (bool indent : {false, true}) {
    const std::string want =
        indent ? "[\n  {\n    \"n\": 1\n  },\n  {\n    \"n\": 2\n  }\n]\n" : "[{\"n\":1},{\"n\":2}]\n";
    JsonWriter::Options options;
    options.indent = indent;
    std::string out;
    auto append = [&](std::string_view piece) { out += piece; };
    JsonWriter writer(options, append);
    writer.BeginArray();
    for (size_t e = one; e != JsonText::kNpos; e = doc.Next(doc.End(e))) writer.Value(doc, e);
    writer.EndArray();
    writer.Finish();
    EXPECT_EQ(out, want);

    out.clear();
    JsonWriter empty(options, append);
    empty.BeginArray();
    empty.EndArray();
    empty.Finish();
    EXPECT_EQ(out, "[]\n");
  }
}

// A million levels: no recursion, and indentation stops growing, so the
// output stays near the input's size instead of its square.
TEST(JsonWriterTest, DeepNesting) {
  const size_t depth = 1000000;
  std::string text = std::string(depth, '[') + "{\"k\":1}" + std::string(depth, ']');
  EXPECT_EQ(Write(text), text + "\n");

  JsonWriter::Options options;
  options.indent = true;
  std::string pretty = Write(text, options);
  EXPECT_LT(pretty.size(), text.size() + 10000);
  std::string squeezed;
  for (char c : pretty) {
    if (c != ' ' && c != '\n') squeezed += c;
  }
  EXPECT_EQ(squeezed, text);
}

TEST(JsonQuoteTest, RepairsTextThatIsNoUtf8) {
  EXPECT_EQ(JsonQuote("a\xff"
                      "b"),
            "\"a\xef\xbf\xbd"
            "b\"");
  EXPECT_EQ(JsonQuote("\x1b\x7f"), "\"\\u001b\\u007f\"");
}

TEST(JsonQuoteTest, InvisibleCharactersAreEscapedAndReadBackTheSame) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"gw\u202e1", "\"gw\\u202e1\""},
      {"\u2028\u2029\u200b\ufeff\u2066", "\"\\u2028\\u2029\\u200b\\ufeff\\u2066\""},
      {"a\U000E0041b", "\"a\\udb40\\udc41b\""},  // beyond U+FFFF: a surrogate pair
      {"\U000E007F\"\u0085", "\"\\udb40\\udc7f\\\"\\u0085\""},
      {"caf\u00e9 \u2010 \u30c4", "\"caf\u00e9 \u2010 \u30c4\""},  // visible characters stay
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonQuote(c.text), c.quoted);
    EXPECT_EQ(nlohmann::json::parse(JsonQuote(c.text)).get<std::string>(), c.text);
  }
}

}  // namespace
}  // namespace answer
