#include "vpn/record_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/flags.h"

namespace vpn {
namespace {

// A long option and its alias fill one text, and the text remembers the
// name it was last given under, for the error that names it.
TEST(RecordOptionsTest, EveryNameOfAnOptionFillsItsOneText) {
  struct Case {
    std::vector<std::string> names;
    Option option;
  };
  const Case cases[] = {
      {{"auth_algorithm", "auth"}, Option::AuthAlgorithm},
      {{"description", "d"}, Option::Description},
      {{"customer_ip", "cip"}, Option::CustomerIp},
      {{"iken", "ike"}, Option::IkePolicy},
      {{"ipsecn", "ipsec"}, Option::IpsecPolicy},
      {{"subnets", "cs"}, Option::Subnets},
      {{"k"}, Option::Key},
  };
  for (const auto& c : cases) {
    for (const std::string& name : c.names) {
      SCOPED_TRACE(name);
      cli::FlagSet flag_set("ike-create");
      RecordOptions options;
      DefineRecordOptions(flag_set, options, RecordForm::Create);
      ASSERT_FALSE(flag_set.Parse({"-" + name, "v \xFF", "N"}));
      EXPECT_EQ(options.Text(c.option), "v \xFF");
      EXPECT_EQ(options.Source(c.option), "-" + name);
      EXPECT_FALSE(options.ValidUtf8(c.option));
      EXPECT_EQ(flag_set.Args(), std::vector<std::string>{"N"});
    }
  }
}

TEST(RecordOptionsTest, TextsStartEmptyAndValid) {
  RecordOptions options;
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    const auto option = static_cast<Option>(i);
    EXPECT_EQ(options.Text(option), "");
    EXPECT_EQ(options.Source(option), "");
    EXPECT_TRUE(options.ValidUtf8(option));
  }
  options.Set(Option::Key, "k\xC3", "CF_VPN_PSK");
  EXPECT_FALSE(options.ValidUtf8(Option::Key));
  options.Set(Option::Key, "\xC3\xA9", "-k");
  EXPECT_TRUE(options.ValidUtf8(Option::Key));
  EXPECT_EQ(options.Source(Option::Key), "-k");
}

// Only update renames: name/n exist for it alone, and a command without a
// record defines no option of one.
TEST(RecordOptionsTest, TheNameOptionIsUpdatesAlone) {
  for (const RecordForm form : {RecordForm::None, RecordForm::Create, RecordForm::Update}) {
    cli::FlagSet flag_set("x");
    RecordOptions options;
    DefineRecordOptions(flag_set, options, form);
    EXPECT_EQ(flag_set.Lookup("n") != nullptr, form == RecordForm::Update);
    EXPECT_EQ(flag_set.Lookup("name") != nullptr, form == RecordForm::Update);
    EXPECT_EQ(flag_set.Lookup("d") != nullptr, form != RecordForm::None);
  }
}

// The options given are named as they were given, each name once, in the
// order of the table, whatever the order on the line.
TEST(RecordOptionsTest, GivenOptionsInTheTablesOrder) {
  cli::FlagSet flag_set("ike-update");
  RecordOptions options;
  DefineRecordOptions(flag_set, options, RecordForm::Update);
  ASSERT_FALSE(
      flag_set.Parse({"-k", "s", "-d", "a", "-description", "b", "-d", "c", "-n", "m", "-auth", "x"}));
  const std::vector<GivenOption> given = GivenOptions(flag_set, RecordForm::Update);
  std::vector<std::string> names;
  for (const GivenOption& g : given) names.push_back(g.name);
  EXPECT_EQ(names, (std::vector<std::string>{"auth", "n", "description", "d", "k"}));
  ASSERT_EQ(given.size(), 5u);
  EXPECT_EQ(given[2].option, Option::Description);
  EXPECT_EQ(given[3].option, Option::Description);
  EXPECT_EQ(options.Text(Option::Description), "c");
  EXPECT_TRUE(GivenOptions(flag_set, RecordForm::None).empty());
}

}  // namespace
}  // namespace vpn
