/*
 * Checks WalkJson, which hands each value of a document, in document order, to a visitor together
 * with a JsonPlace: its member name if it has one, its depth, and whether it comes first in its
 * container. When a second callback is given, it is called as each container closes. The visitor's
 * WalkStep answer chooses to descend, to skip a value's contents with Over, or to end the walk
 * with Stop, which makes WalkJson return false. JsonDepth is checked on nesting far deeper than
 * recursion would survive.
 */
#include "base/json_walk.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace base {
namespace {

using nlohmann::ordered_json;

// The document written again from the walk's events alone.
std::string Rewritten(const ordered_json& doc) {
  std::string out;
  WalkJson(
      doc,
      [&](const ordered_json& value, const JsonPlace& place) {
        // Compact JSON is rebuilt from events alone: a comma goes before every value except its
        // container's first, a quoted name goes before object members, and the close callback adds
        // the bracket.
        if (!place.first) out += ',';
        if (place.name) out += ordered_json(*place.name).dump() + ':';
        if (value.is_structured()) {
          out += value.is_object() ? '{' : '[';
        } else {
          out += value.dump();
        }
        return WalkStep::Into;
      },
      [&](const ordered_json& container, size_t) { out += container.is_object() ? '}' : ']'; });
  return out;
}

TEST(JsonWalkTest, VisitsInDocumentOrderWithNamesAndDepths) {
  for (const char* text :
       {R"({"z":1,"a":[true,{"b":null,"c":[]},{}],"s":"x"})", R"([])", R"("just")", R"(7)"}) {
    EXPECT_EQ(Rewritten(ordered_json::parse(text)), text);
  }
  const auto doc = ordered_json::parse(R"({"a":[1,{"b":2}],"c":3})");
  std::string seen;
  WalkJson(doc, [&](const ordered_json&, const JsonPlace& place) {
    seen += (place.name ? *place.name : "-") + std::to_string(place.depth) + ' ';
    return WalkStep::Into;
  });
  // The root has no name and depth 1, "a" is at 2, its two elements are at 3, "b" is at 4, and "c"
  // is back at 2.
  EXPECT_EQ(seen, "-1 a2 -3 -3 b4 c2 ");
}

TEST(JsonWalkTest, OverSkipsAValueAndStopEndsTheWalk) {
  const auto doc = ordered_json::parse(R"([[1,2],3,[4],5])");
  std::string seen;
  EXPECT_TRUE(WalkJson(doc, [&](const ordered_json& value, const JsonPlace& place) {
    if (!value.is_structured()) seen += value.dump();
    // Over on [1,2] hides 1 and 2 but lets the walk go on to 3, [4] and 5, so WalkJson still
    // returns true.
    return place.depth == 2 && value.is_array() && value.size() == 2 ? WalkStep::Over : WalkStep::Into;
  }));
  EXPECT_EQ(seen, "345");
  seen.clear();
  EXPECT_FALSE(WalkJson(doc, [&](const ordered_json& value, const JsonPlace&) {
    if (!value.is_structured()) seen += value.dump();
    // 4 is recorded before Stop is returned, and 5 is never visited.
    return value == 4 ? WalkStep::Stop : WalkStep::Into;
  }));
  EXPECT_EQ(seen, "1234");
}

TEST(JsonWalkTest, AVisitorMayReplaceTheValueItIsGiven) {
  auto doc = ordered_json::parse(R"({"a":{"x":1},"b":[{"x":2}]})");
  WalkJson(doc, [](ordered_json& value, const JsonPlace& place) {
    if (place.name && *place.name == "x") value = "seen";
    // The array put in place of "a" is the value then descended into, so its own "x" is replaced
    // as well.
    if (place.name && *place.name == "a") value = ordered_json::parse(R"([{"x":0}])");
    return WalkStep::Into;
  });
  EXPECT_EQ(doc.dump(), R"({"a":[{"x":"seen"}],"b":[{"x":"seen"}]})");
}

TEST(JsonWalkTest, DepthWithoutRecursion) {
  EXPECT_EQ(JsonDepth(ordered_json(1)), 0u);
  EXPECT_EQ(JsonDepth(ordered_json::parse(R"({"a":[{}],"b":[]})")), 3u);
  const size_t depth = 200000;
  auto deep = nlohmann::json::parse(std::string(depth, '[') + std::string(depth, ']'));
  EXPECT_EQ(JsonDepth(deep), depth);
}

}  // namespace
}  // namespace base
