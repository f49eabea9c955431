#include "vpn/resources.h"

#include <gtest/gtest.h>

#include "vpn/command.h"
#include "vpn/kinds.h"
#include "vpn/record_options.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

TEST(RecordJsonTest, KeepsFieldOrderAndOmitsEmptyFields) {
  Ike named;
  named.name = "n";
  EXPECT_EQ(named.ToJson().dump(), R"({"name":"n","lifetime":{}})");
  EXPECT_EQ(Ike{}.ToJson().dump(), R"({"name":"","lifetime":{}})");
  EXPECT_EQ(IkeUpdate{}.ToJson().dump(), R"({"lifetime":{}})");
  EXPECT_EQ(Gateway{}.ToJson().dump(), R"({"name":""})");
  EXPECT_EQ(GatewayUpdate{}.ToJson().dump(), R"({})");
  EXPECT_EQ(Connection{}.ToJson().dump(), R"({"name":"","dpd":{}})");
  EXPECT_EQ(ConnectionUpdate{}.ToJson().dump(), R"({"dpd":{}})");

  Ipsec full{"n", "d", "aes-256", "group5", {"seconds", "3600"}, "gw", "sha256"};
  EXPECT_EQ(full.ToJson().dump(),
            R"({"name":"n","description":"d","encryption_algorithm":"aes-256","pfs":"group5",)"
            R"("lifetime":{"units":"seconds","value":"3600"},"gateway_name":"gw",)"
            R"("auth_algorithm":"sha256"})");
  Ike value_only;
  value_only.lifetime.value = "60";
  EXPECT_EQ(value_only.ToJson().dump(), R"({"name":"","lifetime":{"value":"60"}})");

  GatewayUpdate g{"new", "allSingleContainers", "sp", "c"};
  EXPECT_EQ(g.ToJson().dump(),
            R"({"name":"new","type":"allSingleContainers","space":"sp","connection_id":"c"})");

  Connection c;
  c.name = "c1";
  c.admin_state = "UP";
  c.psk = "secret";
  c.mtu = "1500";
  c.customer_subnets = {"10.0.0.0/24", ""};
  c.dpd = {"hold", "", "120"};
  c.customer_gateway = "1.2.3.4";
  c.gateway_name = "gw";
  EXPECT_EQ(c.ToJson().dump(),
            R"({"name":"c1","admin_state":"UP","mtu":"1500","psk":"secret",)"
            R"("customer_subnets":["10.0.0.0/24",""],"dpd":{"action":"hold","timeout":"120"},)"
            R"("gateway_name":"gw","customer_gateway":"1.2.3.4"})");
}

TEST(SubnetsTest, StripsBracketsAndQuotesThenSplits) {
  struct Case {
    const char* option;
    std::vector<std::string> subnets;
  };
  const Case cases[] = {
      {"[192.168.10.0/24,1.1.1.0/24]", {"192.168.10.0/24", "1.1.1.0/24"}},
      {R"(["192.168.10.0/24","1.1.1.0/24"])", {R"(192.168.10.0/24")", R"("1.1.1.0/24)"}},
      {"[10.0.0.0/8, 172.16.0.0/12]", {"10.0.0.0/8", " 172.16.0.0/12"}},
      {"10.0.0.0/8", {"10.0.0.0/8"}},
      {"[[\"a\"]]", {"a"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"[]", {}},
      {"[\"\"]", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitSubnets(c.option), c.subnets) << c.option;
}

TEST(AdminStateTest, NormalisesOnlyTheFourExactWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"up", "UP"}, {"true", "UP"},   {"down", "DOWN"}, {"false", "DOWN"}, {"Up", "Up"},
      {"UP", "UP"}, {"TRUE", "TRUE"}, {"", ""},         {"1", "1"},        {" up", " up"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormaliseAdminState(in), out) << in;
}

TEST(NameQueryTest, PercentEncodesEverythingButUnreservedBytes) {
  EXPECT_EQ(NameQuery("my vpn"), "?name=my%20vpn");
  EXPECT_EQ(NameQuery("A-z.0_9~"), "?name=A-z.0_9~");
  EXPECT_EQ(NameQuery("a&b#c+d%e/f?g=h"), "?name=a%26b%23c%2Bd%25e%2Ff%3Fg%3Dh");
  EXPECT_EQ(NameQuery("\xC3\xA9t\xC3\xA9"), "?name=%C3%A9t%C3%A9");
  EXPECT_EQ(NameQuery(""), "?name=");
  EXPECT_EQ(PercentEncode(std::string("\0\n", 2)), "%00%0A");
}

// The body that a create or update command sends for a command line: the
// verb's options parsed, then its body for the kind of the type word.
class BodyTest : public vpn_test::VpnTest {
 protected:
  nlohmann::ordered_json Body(const Verb& verb, const std::string& typ,
                              const std::vector<std::string>& words) {
    const Kind* kind = KindByTypeWord(typ);
    if (!kind) {
      ADD_FAILURE() << typ << " names no kind";
      return nullptr;
    }
    cli::FlagSet set("cmd");
    RecordOptions options;
    verb.define_options(set, options);
    EXPECT_FALSE(set.Parse(words));
    return verb.body(*kind, options, "NAME");
  }
  nlohmann::ordered_json Create(const std::string& typ, const std::vector<std::string>& words) {
    return Body(kCreate, typ, words);
  }
  nlohmann::ordered_json Update(const std::string& typ, const std::vector<std::string>& words) {
    return Body(kUpdate, typ, words);
  }
};

TEST_F(BodyTest, CreateFillsTheFieldsOfTheKind) {
  EXPECT_EQ(Create("ike", {}).dump(), R"({"name":"NAME","lifetime":{}})");
  EXPECT_EQ(Create("ike", {"-mtu", "1400", "-k", "psk", "-t", "x"}).dump(),
            R"({"name":"NAME","lifetime":{}})");
  EXPECT_EQ(Create("ipsec", {"-auth", "sha1", "-e", "aes-128", "-p", "group2", "-lu", "seconds", "-lv",
                             "3600", "-g", "gw", "-description", "first", "-d", "second"})
                .dump(),
            R"({"name":"NAME","description":"second","encryption_algorithm":"aes-128","pfs":"group2",)"
            R"("lifetime":{"units":"seconds","value":"3600"},"gateway_name":"gw","auth_algorithm":"sha1"})");
  EXPECT_EQ(
      Create("gateway", {"-t", "allSingleContainers", "-s", "sp", "-connid", "c9", "-g", "ignored"}).dump(),
      R"({"name":"NAME","type":"allSingleContainers","space":"sp","connection_id":"c9"})");
  EXPECT_EQ(Create("connection", {"-as",         "true",    "-cs",      "[10.0.0.0/24,10.1.0.0/24]",
                                  "-dpdint",     "30",      "-k",       "s3cret",
                                  "-mtu",        "1500",    "-ike",     "ik",
                                  "-ipsec",      "ip",      "-i",       "bi-directional",
                                  "-pa",         "5.6.7.8", "-cip",     "1.2.3.4",
                                  "-g",          "gw",      "-type",    "t1",
                                  "-dpd-action", "hold",    "-dpdtout", "120"})
                .dump(),
            R"({"name":"NAME","admin_state":"UP","ikepolicy_name":"ik","initiator":"bi-directional",)"
            R"("ipsecpolicy_name":"ip","mtu":"1500","peer_address":"5.6.7.8","psk":"s3cret","type":"t1",)"
            R"("customer_subnets":["10.0.0.0/24","10.1.0.0/24"],)"
            R"("dpd":{"action":"hold","interval":"30","timeout":"120"},"gateway_name":"gw",)"
            R"("customer_gateway":"1.2.3.4"})");
}

TEST_F(BodyTest, UpdateSendsOnlyWhatWasGiven) {
  EXPECT_EQ(Update("ike", {}).dump(), R"({"lifetime":{}})");
  EXPECT_EQ(Update("ipsec", {"-n", "renamed"}).dump(), R"({"name":"renamed","lifetime":{}})");
  EXPECT_EQ(Update("gateway", {}).dump(), R"({})");
  EXPECT_EQ(Update("connection", {}).dump(), R"({"dpd":{}})");
  EXPECT_EQ(Update("connection", {"-admin_state", "false", "-name", "c2"}).dump(),
            R"({"name":"c2","admin_state":"DOWN","dpd":{}})");
}

}  // namespace
}  // namespace vpn
