/*
 * Checks PluginConfigImpl, the plugin's JSON settings store, over real files in the fixture's home
 * and over an in-memory persistor. The store loads its file on first use, creating an empty one
 * with owner-only permissions, and keeps the document in memory. It rewrites the whole file after
 * each successful Set. Lookups go through jsonpath, whose errors come back inside messages that
 * name the path, and a load failure is kept and returned by every later call.
 */
#include "hostkit/settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "hostkit/jsonpath.h"
#include "runtime/fixture.h"

namespace hostkit {
namespace {

using nlohmann::json;
using runtime_test::HomeTest;
using runtime_test::Mode;
using runtime_test::ReadFile;
using runtime_test::WriteFile;

class SettingsTest : public HomeTest {
 protected:
  std::string Dir() const { return Root() + "/plugins/P"; }
  std::string File() const { return Dir() + "/config.json"; }
  // Writes the file only for non-empty content and builds a new store each time, so a second call
  // reads back what an earlier store saved.
  std::unique_ptr<PluginConfigImpl> Store(const std::string& content = "") {
    if (!content.empty()) WriteFile(File(), content);
    return std::make_unique<PluginConfigImpl>(File());
  }
};

TEST_F(SettingsTest, FirstUseCreatesAnEmptyFile) {
  auto store = Store();
  auto [value, err] = store->GetString("x");
  EXPECT_EQ(value, "");
  EXPECT_EQ(err.Message(), "Failed to get the value of 'x' - path not found");
  EXPECT_TRUE(store->IsNotExist(err));
  EXPECT_EQ(ReadFile(File()), "{}");
  // The file is created for owner read and write only, and its directory for the owner only.
  EXPECT_EQ(Mode(File()), 0600u);
  EXPECT_EQ(Mode(Dir()), 0700u);
}

TEST_F(SettingsTest, SetWritesTheWholeDocumentWithSortedKeys) {
  auto store = Store(R"({"z": 1})");
  ASSERT_FALSE(store->Set("b", 1.5));
  ASSERT_FALSE(store->Set("a", json::parse(R"({"z": "\u00e9", "y": [true, null]})")));
  // Keys are sorted at every level whatever order they were set in, non-ASCII text is written as
  // raw UTF-8, and there is no trailing newline.
  EXPECT_EQ(ReadFile(File()), R"({
  "a": {
    "y": [
      true,
      null
    ],
    "z": "é"
  },
  "b": 1.5,
  "z": 1
})");
  EXPECT_EQ(Store()->Get("a.y[0]").first, true);  // reads back
}

TEST_F(SettingsTest, FailedSetsLeaveTheFileAlone) {
  auto store = Store(R"({"l": [{"a": {}}, {"b": 1}]})");
  const std::string before = ReadFile(File());
  struct Case {
    const char* path;
    std::string message;
    base::Error cause;
  };
  // Set messages put two spaces after the dash where Get messages put one, and each error still
  // matches its jsonpath cause through Is.
  const Case cases[] = {
      {"", "Failed to set the value of '' -  invalid path", jsonpath::InvalidPathErr()},
      {"a.b", "Failed to set the value of 'a.b' -  path not found", jsonpath::PathNotFoundErr()},
      {"l.a.x", "Failed to set the value of 'l.a.x' -  path not found", jsonpath::PathNotFoundErr()},
      {"l.name", "Failed to set the value of 'l.name' -  path type not matched",
       jsonpath::PathTypeNotMatchedErr()},
  };
  for (const Case& c : cases) {
    base::Error err = store->Set(c.path, 1);
    EXPECT_EQ(err.Message(), c.message);
    EXPECT_TRUE(err.Is(c.cause)) << c.path;
  }
  EXPECT_EQ(ReadFile(File()), before);
  // The update that failed half-way left nothing behind in memory either.
  EXPECT_EQ(store->Get("l").first, json::parse(R"([{"a": {}}, {"b": 1}])"));

  ASSERT_FALSE(store->Set("a", json::object()));
  ASSERT_FALSE(store->Set("a.b", 1));
  EXPECT_EQ(json::parse(ReadFile(File()))["a"], json::parse(R"({"b": 1})"));
}

TEST_F(SettingsTest, TypedGetters) {
  auto store =
      Store(R"({"s": "text", "t": true, "i": 3, "f": 3.0, "h": 3.5, "big": 1e30, "u": 18446744073709551615,
                         "min": -9223372036854775808, "n": null})");
  const base::Error unexpected = UnexpectedTypeErr();
  EXPECT_EQ(unexpected.Message(), "unexpected type");

  EXPECT_EQ(store->GetString("s"), std::make_pair(std::string("text"), base::Error()));
  EXPECT_EQ(store->GetStringWithDefault("i", "d"), std::make_pair(std::string("d"), unexpected));
  EXPECT_EQ(store->GetStringWithDefault("n", "d"), std::make_pair(std::string("d"), unexpected));
  EXPECT_EQ(store->GetBool("t"), std::make_pair(true, base::Error()));
  EXPECT_EQ(store->GetBoolWithDefault("s", true), std::make_pair(true, unexpected));
  EXPECT_EQ(store->GetFloat("i"), std::make_pair(3.0, base::Error()));
  EXPECT_EQ(store->GetFloatWithDefault("s", 2.5), std::make_pair(2.5, unexpected));

  struct IntCase {
    const char* path;
    std::int64_t want;
    bool ok;
  };
  // The integer getter takes whole-valued floats such as 3.0 and the lowest 64-bit value. It gives
  // the default with unexpected type for a fraction, a float beyond the range, an unsigned value
  // above the signed maximum and a string.
  for (const IntCase& c :
       {IntCase{"i", 3, true}, IntCase{"f", 3, true}, IntCase{"min", INT64_MIN, true}, IntCase{"h", 7, false},
        IntCase{"big", 7, false}, IntCase{"u", 7, false}, IntCase{"s", 7, false}}) {
    auto [value, err] = store->GetIntWithDefault(c.path, 7);
    EXPECT_EQ(value, c.want) << c.path;
    EXPECT_EQ(err, c.ok ? base::Error() : unexpected) << c.path;
  }

  auto [missing, err] = store->GetBoolWithDefault("nope", true);
  EXPECT_TRUE(missing);
  EXPECT_EQ(err.Message(), "Failed to get the value of 'nope' - path not found");
  EXPECT_TRUE(store->IsNotExist(err));
  // Only a missing path counts as not existing; an unexpected type, a type mismatch in the path
  // and an empty error do not.
  EXPECT_FALSE(store->IsNotExist(unexpected));
  EXPECT_FALSE(store->IsNotExist(store->Get("s.x").second));  // path type not matched
  EXPECT_FALSE(store->IsNotExist(base::Error()));

  EXPECT_EQ(store->GetWithDefault("nope", "d").first, "d");
  // The empty path returns the whole document, here its nine top-level keys.
  EXPECT_EQ(store->Get("").first.size(), 9u);
}

TEST_F(SettingsTest, UnusableFileFailsEveryUse) {
  for (const char* content : {"[1]", "\"text\"", "{broken"}) {
    auto store = Store(content);
    auto [value, err] = store->Get("a");
    EXPECT_TRUE(value.is_null()) << content;
    std::string text = err.Message();
    // A top-level value that is not an object parses but is rejected with an unmarshal error,
    // while malformed text fails at parse.
    if (content[0] == '{') {
      EXPECT_EQ(text.rfind("parse error at line 1, column 2", 0), 0u) << text;
    } else {
      EXPECT_EQ(text.rfind("json: cannot unmarshal", 0), 0u) << text;
    }
    // Every later use returns the same error, typed getters and Set alike.
    EXPECT_EQ(store->GetStringWithDefault("a", "d"), std::make_pair(std::string("d"), err)) << content;
    EXPECT_EQ(store->Set("a", 1), err) << content;
    EXPECT_EQ(ReadFile(File()), content);
  }
}

TEST_F(SettingsTest, NullFileReadsAsEmptyDocument) {
  auto store = Store("null");
  // A file holding null is treated as an empty object, so lookups find nothing and Set writes a
  // fresh object.
  EXPECT_TRUE(store->IsNotExist(store->Get("a").second));
  ASSERT_FALSE(store->Set("a", 1));
  EXPECT_EQ(ReadFile(File()), "{\n  \"a\": 1\n}");
}

// Holds the document in memory; its saves fail on request.
class FakePersistor : public runtime::Persistor {
 public:
  base::Error Load(nlohmann::ordered_json& target) override {
    target = stored;
    return {};
  }
  // Load hands back the stored document; Save replaces it unless fail_save is set.
  base::Error Save(const nlohmann::ordered_json& value) override {
    if (fail_save) return base::Error::New("disk full");
    stored = value;
    return {};
  }
  nlohmann::ordered_json stored = nlohmann::ordered_json::object();
  bool fail_save = false;
};

TEST(SettingsSaveTest, FailedSaveKeepsTheChangeForTheNextSet) {
  auto persistor = std::make_unique<FakePersistor>();
  FakePersistor* disk = persistor.get();
  PluginConfigImpl store(std::move(persistor));
  disk->fail_save = true;
  // The failed save is reported with the persistor's message, yet the new value stays in memory,
  // so the next successful Set saves both a and b.
  EXPECT_EQ(store.Set("a", 1).Message(), "Failed to set the value of 'a' -  disk full");
  EXPECT_EQ(store.Get("a").first, 1);
  disk->fail_save = false;
  ASSERT_FALSE(store.Set("b", 2));
  EXPECT_EQ(disk->stored.dump(), R"({"a":1,"b":2})");
}

}  // namespace
}  // namespace hostkit
