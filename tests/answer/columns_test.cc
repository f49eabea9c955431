/*
 * Tests ChooseColumns, which turns a CF_VPN_COLUMNS text into a column choice over a kind's
 * layout, and NearestMembers, which offers an answer's member for each chosen column that no
 * object held. Kinds are looked up by their list word, and most tests run a table of cases in a
 * loop, printing the input text with each failure.
 */
#include "answer/columns.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "answer/answer.h"
#include "base/secrets.h"
#include "vpn/kinds.h"

namespace answer {
namespace {

// Dereferences the lookup unchecked, so only list words of existing kinds may be given.
const vpn::Kind& KindOf(std::string_view list_word) { return *vpn::KindByListWord(list_word); }

std::vector<std::string> Names(std::span<const Column> columns) {
  std::vector<std::string> names;
  for (const Column& column : columns) names.emplace_back(column.name);
  return names;
}

std::vector<std::string> Names(std::span<const std::string_view> keys) { return {keys.begin(), keys.end()}; }

TEST(ChooseColumnsTest, HeadingsAndMemberNamesInAnyCaseInTheOrderNamed) {
  struct Case {
    const char* kind;
    const char* text;
    std::vector<std::string> want;
  };
  // Headings like "Peer id" and member names like "peer_ID" match in any case, with blanks around
  // a name trimmed; the choice keeps the order named and any repeated name, and members without a
  // column, such as mtu, are taken by their own name.
  const Case cases[] = {
      {"connections", "Name,Status,Peer id", {"name", "status", "peer_id"}},
      {"connections", " peer_ID ,  NAME\t", {"peer_id", "name"}},
      {"connections", "GATEWAY IP,customer subnets", {"gateway_ip", "customer_subnets"}},
      {"connections",
       "admin_state,mtu,Name,admin_state_up",
       {"admin_state", "mtu", "name", "admin_state_up"}},
      {"ikes", "lifetime(S),Ike version", {"lifetime", "ike_version"}},
      {"gateways", "subnets,type,id", {"subnets", "type", "id"}},
      {"ikes", "name,name", {"name", "name"}},
  };
  for (const auto& [kind, text, want] : cases) {
    // The last two arguments name the variable and the kind in the error messages.
    auto chosen = ChooseColumns(text, KindOf(kind).ToLayout(), "CF_VPN_COLUMNS", kind);
    ASSERT_TRUE(chosen) << text << ": " << chosen.GetError().Message();
    EXPECT_EQ(Names(chosen->ToLayout().columns), want) << text;
  }
}

TEST(ChooseColumnsTest, AColumnKeepsItsRuleAndANamedHiddenMemberShows) {
  auto ike = ChooseColumns("Lifetime(s),id", KindOf("ikes").ToLayout(), "CF_VPN_COLUMNS", "ikes");
  ASSERT_TRUE(ike);
  const Layout layout = ike->ToLayout();
  // Lifetime(s) keeps its rule of reading a value member, and id, once named, is no longer among
  // the hidden members left.
  EXPECT_EQ(layout.columns[0].rule, CellRule::ValueMember);
  EXPECT_EQ(layout.columns[1].rule, CellRule::Plain);
  EXPECT_EQ(Names(layout.hidden), (std::vector<std::string>{"gateway_uuid", "tenant_id"}));

  auto gateway = ChooseColumns("Subnets", KindOf("gateways").ToLayout(), "CF_VPN_COLUMNS", "gateways");
  ASSERT_TRUE(gateway);
  // The gateways' Subnets column keeps its per-type rule with both of its entries.
  EXPECT_EQ(gateway->ToLayout().columns[0].rule, CellRule::EntryForType);
  EXPECT_EQ(gateway->ToLayout().columns[0].entries.size(), 2u);
}

TEST(ChooseColumnsTest, TheChoiceMovesWithItsNames) {
  // Names short and long: kept inside the string or beside it.
  auto chosen = ChooseColumns("mtu,a_member_name_longer_than_a_short_string,Name",
                              KindOf("connections").ToLayout(), "CF_VPN_COLUMNS", "connections");
  ASSERT_TRUE(chosen);
  ChosenColumns moved = std::move(*chosen);
  std::vector<ChosenColumns> kept;
  kept.push_back(std::move(moved));
  // kept[0] is moved into a new element of the same vector, which may relocate both; kept[1] must
  // still yield all three names.
  kept.emplace_back(std::move(kept[0]));
  EXPECT_EQ(Names(kept[1].ToLayout().columns),
            (std::vector<std::string>{"mtu", "a_member_name_longer_than_a_short_string", "name"}));
}

TEST(ChooseColumnsTest, NamesThatShowNothingAreRefusedByName) {
  // A misspelt or hyphenated name lists the kind's headings; a name holding psk or PreSharedKey in
  // any case is refused as a key holder; an empty piece anywhere, a trailing comma included,
  // quotes the whole text; control bytes are escaped in the quote.
  const std::pair<const char*, const char*> cases[] = {
      {"Name,Stauts",
       "Error: CF_VPN_COLUMNS names no column of connections: \"Stauts\" (the columns: Name, Description, "
       "Gateway "
       "ip, Status, Customer gateway, Customer subnets, Ikepolicy name, Ipsecpolicy name, Peer id; or any "
       "other "
       "member by its name as the service spells it, in lower case)"},
      {"Peer-id",
       "Error: CF_VPN_COLUMNS names no column of connections: \"Peer-id\" (the columns: Name, Description, "
       "Gateway ip, Status, Customer gateway, Customer subnets, Ikepolicy name, Ipsecpolicy name, Peer id; "
       "or any other member by its name as the service spells it, in lower case)"},
      {"Name,psk",
       "Error: CF_VPN_COLUMNS names \"psk\", a member that may hold a pre-shared key: it is never shown"},
      {"PreSharedKey",
       "Error: CF_VPN_COLUMNS names \"PreSharedKey\", a member that may hold a pre-shared key: it is never "
       "shown"},
      {"ike_psk",
       "Error: CF_VPN_COLUMNS names \"ike_psk\", a member that may hold a pre-shared key: it is never shown"},
      {"Name,,Status", "Error: CF_VPN_COLUMNS holds an empty column name: \"Name,,Status\""},
      {"Name,", "Error: CF_VPN_COLUMNS holds an empty column name: \"Name,\""},
      {" ", "Error: CF_VPN_COLUMNS holds an empty column name: \" \""},
      // What the service sends cannot reach the terminal through a name.
      {"a\x1b[2J",
       "Error: CF_VPN_COLUMNS names no column of connections: \"a\\x1b[2J\" (the columns: Name, "
       "Description, Gateway ip, Status, Customer gateway, Customer subnets, Ikepolicy name, Ipsecpolicy "
       "name, Peer id; or any other member by its name as the service spells it, in lower case)"},
  };
  for (const auto& [text, want] : cases) {
    auto chosen = ChooseColumns(text, KindOf("connections").ToLayout(), "CF_VPN_COLUMNS", "connections");
    ASSERT_FALSE(chosen) << text;
    EXPECT_EQ(chosen.GetError().Message(), want);
  }
}

// For each column no object has, the member of the objects nearest to its
// name within two edits, the first of equals in the answer's order; no
// member that could not be chosen or would show a secret.
TEST(NearestMembersTest, TheNearestMemberOfAnyObjectForEachColumnMissed) {
  // staus is one edit from both stats and status, and stats comes first; mtuu is one edit from mtu
  // and Mtuu, and mtu comes first; statustoken42 is one edit from statustoken43 but is a secret,
  // and psk_mtuu may hold a key, so neither is offered; far_from_all is near nothing.
  const std::vector<Column> columns = {{"name"}, {"staus"}, {"mtuu"}, {"far_from_all"}, {"statustoken43"}};
  const Layout layout{columns, {}};
  base::Secrets secrets;
  secrets.Add("statustoken42");
  const std::string body =
      R"({"gateways":[{"name":"a","stats":1,"mtu":2},{"name":"b","status":3,"Mtuu":4,"statustoken42":5},)"
      R"("not an object",{"psk_mtuu":6,"st\u0061tus":7}],"more":[{"mtux":8}]})";
  auto answer = ReadAnswer(body, Shape::List, secrets);
  ASSERT_TRUE(answer) << answer.GetError().Message();
  // The held flags line up with the columns: name is held, so its entry stays empty.
  EXPECT_EQ(NearestMembers(*answer, layout, {true, false, false, false, false}, secrets),
            (std::vector<std::string>{"", "stats", "mtu", "", ""}));
  // A column an object has is not looked for; when all are, nothing is read.
  EXPECT_EQ(NearestMembers(*answer, layout, {true, true, false, true, true}, secrets),
            (std::vector<std::string>{"", "", "mtu", "", ""}));
  EXPECT_EQ(NearestMembers(*answer, layout, {}, secrets), std::vector<std::string>{});
}

}  // namespace
}  // namespace answer
