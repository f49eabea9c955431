/*
 * Exercises JsonText, a reader that validates a JSON text once and then answers questions about
 * byte offsets in it without building a tree. A walk starts at Root, enters a container with
 * First, takes a value's end with End and moves from that end to the next sibling with Next, which
 * gives kNpos after the last one; in objects First and Next land on keys and ValueOf moves to the
 * value. Decode, Raw and Token read strings and numbers in place. Validity is checked against
 * nlohmann::json::accept, and key order and duplicates against its objects.
 */
#include "answer/json_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace answer {
namespace {

// The reader must accept exactly what nlohmann::json::parse accepts.
TEST(JsonTextTest, AcceptsWhatTheDecoderAccepts) {
  const std::string cases[] = {"{}",
                               " \t\r\n{ } ",
                               "[]",
                               "[ ]",
                               "0",
                               "-0",
                               "-0.0",
                               "1e5",
                               "1E+5",
                               "1.5e-3",
                               "18446744073709551616",
                               "1e308",
                               "1e309",
                               "-1e400",
                               std::string(400, '9'),
                               "01",
                               "1.",
                               ".5",
                               "-",
                               "1e",
                               "+1",
                               "0x1",
                               "true",
                               "tru",
                               "nul",
                               "null ",
                               "falsey",
                               R"("a\u00e9\ud83d\ude00")",
                               R"("\ud800")",
                               R"("\udc00")",
                               R"("\ud800\u0041")",
                               R"("\x")",
                               R"("\u12")",
                               "\"a\tb\"",
                               "\"\x7f\"",
                               "\"\xC3\xA9\"",
                               "\"\xC0\x80\"",
                               "\"\xED\xA0\x80\"",
                               "\"\xF4\x90\x80\x80\"",
                               "\"\xE0\x80\x80\"",
                               "\"\xF0\x9F\x98\x80\"",
                               "\"\xFF\"",
                               "\xEF\xBB\xBF{}",
                               "\xEF\xBB{}",
                               "{\"a\":1,}",
                               "[1,]",
                               "[1 2]",
                               "{\"a\" 1}",
                               "{1:2}",
                               "{\"a\":1}}",
                               "[[[]]]",
                               "[[[]]",
                               "{\"a\":[{\"b\":{}}],\"c\":null}",
                               "",
                               " ",
                               "{} {}",
                               std::string("{}\0", 3),
                               "{\"a\":\"b\"\n}",
                               "[\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"]",
                               "{\"\":{\"\":[]}}"};
  for (const auto& text : cases) {
    // However nlohmann decides a case, JsonText must decide the same; the three-byte case keeps a
    // NUL after the object, so the full string length is read.
    EXPECT_EQ(JsonText(text).Valid(), nlohmann::json::accept(text)) << text;
  }
}

TEST(JsonTextTest, ReadsValuesInPlace) {
  const std::string text = R"( {"b" : [1, {} ,[ ]], "a\u00e9\n": "x\"y\u0041\ud83d\ude00", "c": -0.5e1 } )";
  JsonText doc(text);
  ASSERT_TRUE(doc.Valid());
  size_t root = doc.Root();
  EXPECT_EQ(doc.KindAt(root), JsonText::Kind::Object);
  // The text ends with a space after the closing brace, so End, the offset just past the brace, is
  // one less than the size.
  EXPECT_EQ(doc.End(root), text.size() - 1);

  std::string scratch;
  size_t b = doc.First(root);
  EXPECT_EQ(doc.Decode(b, scratch), "b");
  size_t list = doc.ValueOf(b);
  size_t one = doc.First(list);
  EXPECT_EQ(doc.Token(one), "1");
  // Next skips the comma and space after the number; End of the empty object is two bytes on, past
  // both braces, though a space and comma follow.
  size_t empty = doc.Next(doc.End(one));
  EXPECT_EQ(doc.End(empty), empty + 2);
  size_t empty_list = doc.Next(doc.End(empty));
  // An empty array has no first element, and Next from the end of the last element meets the
  // closing bracket and gives kNpos.
  EXPECT_EQ(doc.First(empty_list), JsonText::kNpos);
  EXPECT_EQ(doc.Next(doc.End(empty_list)), JsonText::kNpos);

  size_t key = doc.Next(doc.End(list));
  EXPECT_EQ(doc.Decode(key, scratch), "a\xC3\xA9\n");
  std::string_view raw_key;
  bool escaped = false;
  // The three-argument ValueOf reaches the same value while handing back the key's undecoded
  // content and whether it holds a backslash; for b below, escaped is false and the raw content
  // already equals the key.
  EXPECT_EQ(doc.ValueOf(key, raw_key, escaped), doc.ValueOf(key));
  EXPECT_EQ(raw_key, R"(a\u00e9\n)");
  EXPECT_TRUE(escaped);
  EXPECT_EQ(JsonText::Unescape(raw_key, scratch), "a\xC3\xA9\n");
  EXPECT_EQ(doc.ValueOf(b, raw_key, escaped), list);
  EXPECT_EQ(raw_key, "b");
  EXPECT_FALSE(escaped);
  EXPECT_EQ(doc.Decode(doc.ValueOf(key), scratch), "x\"yA\xF0\x9F\x98\x80");
  EXPECT_EQ(doc.Raw(doc.ValueOf(key)), R"(x\"y\u0041\ud83d\ude00)");
  size_t c = doc.Next(doc.End(doc.ValueOf(key)));
  EXPECT_EQ(doc.Token(doc.ValueOf(c)), "-0.5e1");
}

// A container's end is looked up quickly when asked in the order they open;
// any other order (backwards, again, an outer one after its inner ones)
// must give the same ends.
TEST(JsonTextTest, ContainerEndsInAnyOrder) {
  const std::string text = R"([{"a":{"b":[1]}}, [], {}, [[2],{"c":[3, {}]}]])";
  JsonText doc(text);
  ASSERT_TRUE(doc.Valid());
  std::vector<size_t> opens;
  for (size_t at = 0; at < text.size(); ++at) {
    // Collecting every bracket is exact here because no string in the text holds one; the eleven
    // opens are indexed 0 to 10 by the orders below.
    if (text[at] == '{' || text[at] == '[') opens.push_back(at);
  }
  std::vector<size_t> ends;
  for (size_t at : opens) ends.push_back(JsonText(text).End(at));  // each from a fresh document
  const std::vector<std::vector<size_t>> orders = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                                   {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
                                                   {1, 2, 1, 0, 2, 3, 3, 8, 7, 9},
                                                   {3, 1, 0, 2, 10, 6, 4, 5, 9}};
  for (const auto& order : orders) {
    for (size_t i : order) {
      ASSERT_LT(i, opens.size());
      EXPECT_EQ(doc.End(opens[i]), ends[i]) << "container at " << opens[i];
    }
  }
  // The end found from the last element, as a reader that walked it has it.
  size_t root = doc.Root(), last = root + 1;
  for (size_t element = doc.First(root); element != JsonText::kNpos; element = doc.Next(last)) {
    last = doc.End(element);
    const size_t first = doc.First(element);
    // For an empty container inner_last stays just past its opening bracket, so EndAfterLast must
    // also work from there.
    size_t inner_last = element + 1;
    for (size_t inner = first; inner != JsonText::kNpos; inner = doc.Next(inner_last)) {
      // An object's member ends with its value, so the value's end, not the key's, is carried on.
      inner_last = doc.End(doc.KindAt(element) == JsonText::Kind::Object ? doc.ValueOf(inner) : inner);
    }
    // EndAfterLast skips whitespace and the closing bracket after the last child to reach the
    // container's end.
    EXPECT_EQ(doc.EndAfterLast(inner_last), last) << "element at " << element;
  }
  EXPECT_EQ(doc.EndAfterLast(last), doc.End(root));
}

// Strings are passed eight bytes at a time: a byte that stops the pass must
// be seen at every place in a word, and the end of a string found again
// past runs of backslashes.
TEST(JsonTextTest, StringsOfEveryLengthAndOffset) {
  const std::string stoppers[] = {"\"",
                                  "\\\\",
                                  "\\\"",
                                  "\\u00e9",
                                  "\t",
                                  "\x01",
                                  "\x1f",
                                  "\x7f",
                                  "\x80",
                                  "\xC3\xA9",
                                  "\xC3",
                                  "\xFF",
                                  "\xF0\x9F\x98\x80",
                                  "\\q",
                                  std::string(1, '\0')};
  // Past two blocks of sixteen, at every offset.
  for (size_t before = 0; before < 40; ++before) {
    for (const auto& stopper : stoppers) {
      // Runs of 0 to 39 leading a bytes put each stopper at every offset of an eight-byte word,
      // and before % 9 trailing b bytes shift where the second copy starts.
      const std::string value = std::string(before, 'a') + stopper + std::string(before % 9, 'b');
      const std::string text = "[\"" + value + "\", \"" + value + "\"]";
      const bool valid = nlohmann::json::accept(text);
      JsonText doc(text);
      ASSERT_EQ(doc.Valid(), valid) << text;
      // Stoppers such as raw control characters or an unknown escape make the text invalid; for
      // those only validity must agree.
      if (!valid) continue;
      size_t first = doc.First(doc.Root());
      size_t second = doc.Next(doc.End(first));
      EXPECT_EQ(doc.Raw(first), value) << text;
      EXPECT_EQ(doc.Raw(second), value) << text;
      bool escaped = false;
      // StringEnd must reach the same end as End and report escapes exactly when the value holds a
      // backslash.
      EXPECT_EQ(doc.StringEnd(second, escaped), doc.End(second)) << text;
      EXPECT_EQ(escaped, value.find('\\') != std::string::npos) << text;
      EXPECT_EQ(doc.Next(doc.End(second)), JsonText::kNpos) << text;
    }
  }
}

// Key order and duplicates as nlohmann::json (a std::map filled in order) has them.
TEST(JsonTextTest, SortedMembersKeepTheLastOfEqualKeys) {
  const std::string text = R"({"b":1,"a":2,"\u0062":3,"":4,"\u00e9":5,"z":6,"a":7})";
  JsonText doc(text);
  ASSERT_TRUE(doc.Valid());
  std::string keys, values, scratch;
  for (auto m : doc.SortedMembers(doc.Root())) {
    keys += std::string(doc.Decode(m.key, scratch)) + "|";
    values += std::string(doc.Token(m.value));
  }
  std::string want;
  const auto decoded = nlohmann::json::parse(text);
  for (const auto& [k, v] : decoded.items()) want += k + "|";
  EXPECT_EQ(keys, want);
  EXPECT_EQ(values,
            "4736"
            "5");
}

// Short containers are read through, long ones looked up: the ends agree
// with a text that keeps none, at every depth and both ways round.
TEST(JsonTextTest, ShortAndLongContainersEndAlike) {
  const std::string pad(70, 'x');
  const std::string text = R"([{"a":[1,[2]],"s":"]}"}, {"b":")" + pad + R"(","c":[[1],[{"d":")" + pad +
                           R"("}],{}]}, [[[[")" + pad + R"("]]]], [0], {"e":{"f":[")" + pad + R"("]}}])";
  const JsonText doc(text);
  // The second reader, built with false, is the reference every container's End must match.
  const JsonText through(text, false);
  ASSERT_TRUE(doc.Valid());
  size_t containers = 0;
  bool in_string = false;
  for (size_t at = 0; at < text.size(); ++at) {
    // Toggling on each quote skips brackets inside strings such as "]}", which holds because no
    // string here has an escaped quote.
    if (text[at] == '"') in_string = !in_string;
    if (in_string || (text[at] != '{' && text[at] != '[')) continue;
    ++containers;
    EXPECT_EQ(doc.End(at), through.End(at)) << "container at " << at;
  }
  EXPECT_EQ(containers, 18U);
}

TEST(JsonTextTest, KeptKeysStandInTheirOrder) {
  const std::string text = R"({"b":1,"a":2,"\u0062":3,"":4,"z":6,"a":7})";
  JsonText doc(text);
  ASSERT_TRUE(doc.Valid());
  size_t members = 0;
  std::string keys, scratch;
  for (uint32_t key : doc.KeptKeys(doc.Root(), members)) {
    keys += std::string(doc.Decode(key, scratch)) + "=" + std::string(doc.Token(doc.ValueOf(key))) + "|";
  }
  EXPECT_EQ(keys, "b=3|=4|z=6|a=7|");
  EXPECT_EQ(members, 6U);
  const JsonText empty(" {} ");
  EXPECT_TRUE(empty.KeptKeys(empty.Root(), members).empty());
  EXPECT_EQ(members, 0U);
}

TEST(JsonTextTest, NestingDeeperThanTheBoundIsRefused) {
  const size_t depth = JsonText::kMaxDepth;
  // Exactly kMaxDepth levels are accepted; one more is refused and flagged by TooDeep, which a
  // plain syntax error such as a trailing comma does not set.
  std::string ok = std::string(depth, '[') + "0" + std::string(depth, ']');
  EXPECT_TRUE(JsonText(ok).Valid());
  std::string deep = "[" + ok + "]";
  JsonText doc(deep);
  EXPECT_FALSE(doc.Valid());
  EXPECT_TRUE(doc.TooDeep());
  EXPECT_FALSE(JsonText("[1,]").TooDeep());
}

}  // namespace
}  // namespace answer
