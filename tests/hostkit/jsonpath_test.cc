/*
 * Pins down the path language of jsonpath::Get and jsonpath::Set through case tables over fixed
 * documents: dotted keys, bracketed or dotted indices, star segments, and which malformed or
 * mismatched paths give which of the three errors. Get looks a key up in every element of a list,
 * while Set does so only after an explicit [*]. Set changes elements in order and stops at the
 * first error, so earlier changes stay.
 */
#include "hostkit/jsonpath.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "runtime/fixture.h"

namespace hostkit::jsonpath {
namespace {

using nlohmann::json;

// Keys such as 42, -x and a] are here to show which spellings the parser takes as keys and which
// as indices.
const json kDoc = json::parse(R"({
  "a": {"b": 1},
  "servers": [{"name": "x", "port": 1}, {"name": "y"}],
  "nulls": [{"name": "x"}, {"name": null}],
  "list": [1, 2, 3],
  "nested": [[{"k": 1}], [{"k": 2}]],
  "42": "digits",
  "-x": "dash",
  "a]": "bracket",
  "n": null
})");

TEST(JsonPathTest, Get) {
  struct Case {
    const char* path;
    json want;
    base::Error err;
  };
  // Empty segments from doubled, leading or trailing dots are skipped. An empty path or a bare
  // star gives the whole document, and a key on a list is looked up in every element, with nested
  // lists keeping their nesting. Indices past either end, including the 64-bit extremes, give path
  // not found.
  const Case cases[] = {
      {"", kDoc, {}},
      {"*", kDoc, {}},
      {"a.b", 1, {}},
      {"a..b", 1, {}},
      {"a.b.", 1, {}},
      {".a.b", 1, {}},
      {"a.*.b", 1, {}},
      {"servers[1].name", "y", {}},
      {"servers.1.name", "y", {}},
      {"servers.+1.name", "y", {}},
      {"servers.name", json{"x", "y"}, {}},
      {"servers[*].name", json{"x", "y"}, {}},
      {"servers.port", json(), PathNotFoundErr()},  // one element lacks it
      {"nulls.name", json{"x"}, {}},                // null results are left out
      {"nested.k", json{json{1}, json{2}}, {}},
      {"list[*]", json{1, 2, 3}, {}},
      {"list.5", json(), PathNotFoundErr()},
      {"list.3", json(), PathNotFoundErr()},
      {"list.-1", json(), PathNotFoundErr()},
      {"list[-1]", json(), PathNotFoundErr()},
      {"missing", json(), PathNotFoundErr()},
      {"n", json(), {}},
      {"n.x", json(), PathTypeNotMatchedErr()},
      {"a.b.c", json(), PathTypeNotMatchedErr()},
      {"42", json(), PathTypeNotMatchedErr()},  // digits are an index, never a key
      {"a[0]", json(), PathTypeNotMatchedErr()},
      {"-x", "dash", {}},
      {"a]", "bracket", {}},
      {"1a", json(), InvalidPathErr()},
      {"a[x]", json(), InvalidPathErr()},
      {"a[]", json(), InvalidPathErr()},
      {"a[0][1]", json(), InvalidPathErr()},
      {"a b", json(), InvalidPathErr()},
      {"a\tb", json(), InvalidPathErr()},
      {" a", json(), InvalidPathErr()},
      {"[a", json(), InvalidPathErr()},
      {"list[1\n]", json(), InvalidPathErr()},
      {"99999999999999999999", json(), InvalidPathErr()},  // beyond 64 bits: not an index
      {"list[99999999999999999999]", json(), InvalidPathErr()},
      {"list.9223372036854775807", json(), PathNotFoundErr()},
      {"list.-9223372036854775808", json(), PathNotFoundErr()},
  };
  // Each case checks both the error and the value, so a failing lookup must also leave the result
  // null.
  for (const Case& c : cases) {
    auto [got, err] = Get(kDoc, c.path);
    EXPECT_EQ(err, c.err) << c.path << ": " << err.Message();
    EXPECT_EQ(got, c.want) << c.path;
  }
}

TEST(JsonPathTest, Set) {
  struct Case {
    const char* path;
    json value;
    base::Error err;
    json want;  // the document afterwards
  };
  const json doc =
      json::parse(R"({"a": {"b": 1}, "servers": [{"name": "x"}, {"name": "y"}], "list": [1, 2]})");
  // Builds each expected document by applying a JSON Patch to a copy of doc, so every case states
  // just the change it makes.
  auto with = [&](const char* patch) { return doc.patch(json::parse(patch)); };
  // Set refuses the empty and star paths because they name the root. On a list it needs [*] to
  // reach every element, and a plain key on a list is a type mismatch, unlike in Get.
  const Case cases[] = {
      {"", 1, InvalidPathErr(), doc},
      {"*", 1, InvalidPathErr(), doc},
      {"a b", 1, InvalidPathErr(), doc},
      {"a.c", 2, {}, with(R"([{"op": "add", "path": "/a/c", "value": 2}])")},
      {"a.b", "s", {}, with(R"([{"op": "replace", "path": "/a/b", "value": "s"}])")},
      {"missing.b", 1, PathNotFoundErr(), doc},
      {"a.b.c", 1, PathTypeNotMatchedErr(), doc},
      {"servers.name", "z", PathTypeNotMatchedErr(), doc},
      {"servers[*].name", "z", {}, with(R"([{"op": "replace", "path": "/servers/0/name", "value": "z"},
                                            {"op": "replace", "path": "/servers/1/name", "value": "z"}])")},
      {"servers.0.name", "z", {}, with(R"([{"op": "replace", "path": "/servers/0/name", "value": "z"}])")},
      {"servers.port", 1, PathTypeNotMatchedErr(), doc},
      {"servers.*.port", 1, PathTypeNotMatchedErr(), doc},  // a bare "*" segment adds no token
      {"servers[*].port", 1, {}, with(R"([{"op": "add", "path": "/servers/0/port", "value": 1},
                                           {"op": "add", "path": "/servers/1/port", "value": 1}])")},
      {"list.1", 9, {}, with(R"([{"op": "replace", "path": "/list/1", "value": 9}])")},
      {"list.2", 9, PathNotFoundErr(), doc},  // lists never grow
      {"list[-1]", 9, PathNotFoundErr(), doc},
      {"list[*]", 9, PathTypeNotMatchedErr(), doc},
      {"list.0.x", 9, PathTypeNotMatchedErr(), doc},
      {"a.0", 9, PathTypeNotMatchedErr(), doc},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so no case sees another's changes and failing cases can be
    // checked to leave it untouched.
    json got = doc;
    base::Error err = Set(got, c.path, c.value);
    EXPECT_EQ(err, c.err) << c.path << ": " << err.Message();
    EXPECT_EQ(got, c.want) << c.path;
  }
}

TEST(JsonPathTest, SetThroughAListStopsAtTheFirstError) {
  json doc = json::parse(R"({"l": [{"a": {}}, {"b": 1}, {"a": {}}]})");
  EXPECT_EQ(Set(doc, "l.a.x", 1), PathNotFoundErr());
  // The first element was already changed when the second failed, and the third was never reached.
  EXPECT_EQ(doc, json::parse(R"({"l": [{"a": {"x": 1}}, {"b": 1}, {"a": {}}]})"));
}

TEST(JsonPathTest, ErrorTexts) {
  EXPECT_EQ(InvalidPathErr().Message(), "invalid path");
  EXPECT_EQ(PathTypeNotMatchedErr().Message(), "path type not matched");
  EXPECT_EQ(PathNotFoundErr().Message(), "path not found");
}

}  // namespace
}  // namespace hostkit::jsonpath
