/*
 * Tests CheckArguments, which goes through a FlagSet's options in lexical order and names the
 * first whose value is still empty or "-1", unless that option was declared with Empty::Allowed.
 * It also tests GetDefaultDebugValue, which turns the trace setting into a boolean.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>

#include "base/strings.h"
#include "common/test_support.h"
#include "i18n/translate.h"
#include "terminal/color.h"

namespace cli {
namespace {

// The English catalogue and no colour, so that messages read as written.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    i18n::SetT(i18n::InitWithLocale("en_US"));
    terminal::SetColorVariables({.zelcora_color = "false"});
    terminal::InitColorSupport();
  }
};

TEST_F(OptionsTest, CheckArgumentsNamesTheFirstMissingOptionInLexicalOrder) {
  FlagSet set("cmd");
  std::string zz, aa, description;
  set.StringVar(&zz, "zz", "", "last");
  set.StringVar(&aa, "aa", "-1", "first");
  set.StringVar(&description, "description", "", "may be empty", Empty::Allowed);
  EXPECT_EQ(CheckArguments(set).Message(), "Missing value for argument 'aa': first");
  aa.assign(1, 'x');
  // Once "aa" has a value, "zz" holding "-1" is the one reported, even though "-1" is not its
  // default.
  zz.assign("-1", 2);
  EXPECT_EQ(CheckArguments(set).Message(), "Missing value for argument 'zz': last");
  zz.assign(1, 'y');
  // "description" is still empty, but Empty::Allowed keeps it from being reported.
  EXPECT_FALSE(CheckArguments(set));
}

TEST(OptionTextsTest, DefaultDebugValueReadsZelcoraTrace) {
  struct Case {
    const char* value;
    bool expected;
  };
  // Only an empty value or a false spelling gives false; any other text, even "yes" or a file
  // path, turns tracing on.
  const Case cases[] = {{nullptr, false}, {"", false},      {"0", false},  {"f", false},
                        {"FALSE", false}, {"False", false}, {"1", true},   {"t", true},
                        {"TRUE", true},   {"True", true},   {"yes", true}, {"/var/log/vpn.trace", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetDefaultDebugValue(c.value ? c.value : ""), c.expected) << (c.value ? c.value : "(unset)");
  }
}

}  // namespace
}  // namespace cli
