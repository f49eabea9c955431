#include "vpn/command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

class CommandTest : public vpn_test::VpnTest {};

// The name is split once into a family, a verb and a kind; the rest of the
// line is kept, word for word, for the parser.
TEST_F(CommandTest, NameResolvesToFamilyVerbAndKind) {
  struct Case {
    std::string name;
    Family family;
    const Verb* verb;
    std::string resource_word;
    std::string_view kind;  // the kind's type word, "" for none
    bool list;
  };
  const Case cases[] = {
      {"ikes", Family::Show, nullptr, "ikes", "ike", true},
      {"ike", Family::Show, nullptr, "ike", "ike", false},
      {"gateways", Family::Show, nullptr, "gateways", "gateway", true},
      {"connection-create", Family::Create, &kCreate, "connection", "connection", false},
      {"ipsec-update", Family::Update, &kUpdate, "ipsec", "ipsec", false},
      {"gateway-delete", Family::Delete, &kDelete, "gateway", "gateway", false},
      // A list word takes no change, and a word that names no kind is kept
      // for the family's own error.
      {"ikes-delete", Family::Delete, &kDelete, "ikes", "", false},
      {"foo", Family::Show, nullptr, "foo", "", false},
      {"Ike-create", Family::Create, &kCreate, "Ike", "", false},
      {"ike-vpn-create", Family::Create, &kCreate, "ike", "ike", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto command = ResolveCommand({c.name, "N", "-d", "x y"});
    ASSERT_TRUE(command) << command.GetError().Message();
    EXPECT_EQ(command->name, c.name);
    EXPECT_EQ(command->words, (std::vector<std::string>{"N", "-d", "x y"}));
    EXPECT_EQ(command->family, c.family);
    EXPECT_EQ(command->verb, c.verb);
    EXPECT_EQ(command->resource_word, c.resource_word);
    EXPECT_EQ(command->kind ? command->kind->type_word : "", c.kind);
    EXPECT_EQ(command->list, c.list);
  }
}

TEST_F(CommandTest, NoCommandIsPlainAndAnUnknownFamilyIsAFailure) {
  auto none = ResolveCommand({});
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.GetError().IsPlain());
  EXPECT_EQ(none.GetError().Message(), "Error: no command given");
  for (const char* name : {"ike-list", "ike-", "ike-create-now", "ike-CREATE"}) {
    auto unknown = ResolveCommand({name});
    ASSERT_FALSE(unknown) << name;
    EXPECT_FALSE(unknown.GetError().IsPlain());
    EXPECT_TRUE(unknown.GetError().Message().starts_with("Unexpected subcommand '")) << name;
    EXPECT_NE(unknown.GetError().Message().find(name), std::string::npos);
  }
}

// The rows that tell the changes apart: what is sent, what means success,
// where a key may come from.
TEST_F(CommandTest, VerbRows) {
  EXPECT_STREQ(kCreate.method, "POST");
  EXPECT_STREQ(kUpdate.method, "PUT");
  EXPECT_STREQ(kDelete.method, "DELETE");
  EXPECT_FALSE(kCreate.name_in_query);
  EXPECT_TRUE(kUpdate.name_in_query);
  EXPECT_TRUE(kDelete.name_in_query);
  EXPECT_EQ(kCreate.expected_status, 201);
  EXPECT_EQ(kUpdate.expected_status, 200);
  EXPECT_EQ(kDelete.expected_status, 200);
  EXPECT_EQ(kCreate.record, RecordForm::Create);
  EXPECT_EQ(kUpdate.record, RecordForm::Update);
  EXPECT_EQ(kDelete.record, RecordForm::None);
  // Only a new object asks for its key; a change of it takes the key of its own variable.
  EXPECT_TRUE(kCreate.asks_for_key);
  EXPECT_FALSE(kUpdate.asks_for_key);
  EXPECT_STREQ(kCreate.key_variable, kKeyVariable);
  EXPECT_STREQ(kUpdate.key_variable, kNewKeyVariable);
  EXPECT_EQ(kDelete.key_variable, nullptr);
  EXPECT_EQ(kDelete.key_setting, nullptr);
  // Create names the object in its body, so an empty name is the service's to refuse.
  EXPECT_EQ(kCreate.missing_name, nullptr);
  EXPECT_STREQ(kUpdate.missing_name, "Error: missing name");
  EXPECT_STREQ(kDelete.missing_name, "Error: missing ID");
  EXPECT_EQ(kCreate.unknown_kind("x").Message(), "Error: unknown resource type 'x'\n");
  EXPECT_EQ(kDelete.unknown_kind("x").Message(),
            "x is not recognized. Please check your input.\nValid types are connection, ike, ipsec or "
            "gateway.\n");
}

}  // namespace
}  // namespace vpn
