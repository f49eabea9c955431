/*
 * Checks how a record's JSON body is built from command-line texts, along with the helpers that
 * shape those texts. Those helpers are subnet splitting, admin-state words, name queries and the
 * key and option rules. OptionsOf and Body feed RecordBody directly: Body finds the kind by its
 * type word and returns "" after a non-fatal failure when the kind is unknown or the body is
 * refused. BodyTest first goes through DefineRecordOptions and FlagSet::Parse, so option aliases,
 * last-given-wins and options the kind ignores are checked together with the body. The expected
 * strings fix the member order, the omission of empty texts, and which form writes the name.
 */
#include "vpn/resources.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "cli/flags.h"
#include "vpn/command.h"
#include "vpn/kinds.h"
#include "vpn/record_options.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

// The options of `values` set as the command line sets them, each under its
// long name.
RecordOptions OptionsOf(std::initializer_list<std::pair<Option, std::string>> values) {
  // Every text gets the source "-x", so these options suit body checks only; the UTF-8 refusal
  // test sets real sources itself.
  RecordOptions options;
  for (const auto& [option, text] : values) options.Set(option, text, "-x");
  return options;
}

// The name is passed apart from the options because a create writes it as the record's name, while
// an update only sends the text of Option::Name.
std::string Body(std::string_view type_word, RecordForm form, const RecordOptions& options,
                 const std::string& name = "") {
  const Kind* kind = KindByTypeWord(type_word);
  if (!kind) {
    ADD_FAILURE() << type_word << " names no kind";
    return "";
  }
  // RecordBody walks the kind's members in their own order, so a body never depends on the order
  // the options were set in.
  auto body = RecordBody(kind->members, options, form, name);
  if (!body) {
    ADD_FAILURE() << body.GetError().Message();
    return "";
  }
  return *body;
}

// In these cases a create always writes "name", even when it is empty, and an update never writes
// it from the NAME argument. Nested members such as lifetime and dpd stay as {} when none of their
// fields is given. Other empty members are left out.
TEST(RecordBodyTest, KeepsMemberOrderAndOmitsEmptyMembers) {
  struct Case {
    std::string_view type_word;
    RecordForm form;
    RecordOptions options;
    std::string name;
    std::string body;
  };
  const Case cases[] = {
      {"ike", RecordForm::Create, {}, "n", R"({"name":"n","lifetime":{}})"},
      {"ike", RecordForm::Create, {}, "", R"({"name":"","lifetime":{}})"},
      {"ipsec", RecordForm::Update, {}, "n", R"({"lifetime":{}})"},
      {"gateway", RecordForm::Create, {}, "", R"({"name":""})"},
      {"gateway", RecordForm::Update, {}, "", R"({})"},
      {"connection", RecordForm::Create, {}, "", R"({"name":"","dpd":{}})"},
      {"connection", RecordForm::Update, {}, "", R"({"dpd":{}})"},
      {"ipsec", RecordForm::Create,
       OptionsOf({{Option::Description, "d"},
                  {Option::Encryption, "aes-256"},
                  {Option::Pfs, "group5"},
                  {Option::LifetimeUnits, "seconds"},
                  {Option::LifetimeValue, "3600"},
                  {Option::Gateway, "gw"},
                  {Option::AuthAlgorithm, "sha256"}}),
       "n",
       R"({"name":"n","description":"d","encryption_algorithm":"aes-256","pfs":"group5",)"
       R"("lifetime":{"units":"seconds","value":"3600"},"gateway_name":"gw",)"
       R"("auth_algorithm":"sha256"})"},
      {"ike", RecordForm::Create, OptionsOf({{Option::LifetimeValue, "60"}}), "",
       R"({"name":"","lifetime":{"value":"60"}})"},
      {"gateway", RecordForm::Update,
       OptionsOf({{Option::Name, "new"},
                  {Option::Type, "allSingleContainers"},
                  {Option::Space, "sp"},
                  {Option::ConnectionId, "c"}}),
       "old", R"({"name":"new","type":"allSingleContainers","space":"sp","connection_id":"c"})"},
      {"connection", RecordForm::Create,
       OptionsOf({{Option::AdminState, "up"},
                  {Option::Key, "secret"},
                  {Option::Mtu, "1500"},
                  {Option::Subnets, "10.0.0.0/24,"},
                  {Option::DpdAction, "hold"},
                  {Option::DpdTimeout, "120"},
                  {Option::CustomerIp, "1.2.3.4"},
                  {Option::Gateway, "gw"}}),
       "c1",
       R"({"name":"c1","admin_state":"UP","mtu":"1500","psk":"secret",)"
       R"("customer_subnets":["10.0.0.0/24",""],"dpd":{"action":"hold","timeout":"120"},)"
       R"("gateway_name":"gw","customer_gateway":"1.2.3.4"})"},
  };
  for (const auto& c : cases) {
    // The expected body names the failing case, since several cases share a type word.
    SCOPED_TRACE(c.body);
    EXPECT_EQ(Body(c.type_word, c.form, c.options, c.name), c.body);
  }
}

// Texts are written as the JSON library writes them.
TEST(RecordBodyTest, TextsAreEscapedAsTheJsonLibraryEscapesThem) {
  // Bytes 1 through 0x7F: every ASCII control character, printable character and DEL in one text;
  // NUL is tried on its own below.
  std::string every_byte;
  for (int b = 1; b < 0x80; ++b) every_byte += static_cast<char>(b);
  // Besides ASCII, the texts include valid multi-byte UTF-8, an embedded NUL (the explicit length
  // keeps it), quotes and slashes, and the empty text.
  const std::string texts[] = {
      every_byte,
      std::string("nul\0byte", 8),
      "quote \" and backslash \\ and slash /",
      "\xC3\xA9t\xC3\xA9 \xE2\x80\xAE \xF0\x9F\x98\x80 \xC2\x85",
      "\x7F",
      "",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // One text serves as the description, the subnets and, below, the NAME, so every place a text
    // is written is compared with the library.
    RecordOptions options = OptionsOf({{Option::Description, text}, {Option::Subnets, text}});
    // ordered_json keeps insertion order, so the expected dump lists name, description and
    // lifetime in the record's member order.
    nlohmann::ordered_json want = {{"name", text}};
    // An empty description is omitted, while the create's name stays even when empty; that is why
    // only "description" depends on the text.
    if (!text.empty()) want["description"] = text;
    want["lifetime"] = nlohmann::ordered_json::object();
    EXPECT_EQ(Body("ike", RecordForm::Create, options, text), want.dump());
    nlohmann::ordered_json subnets = nlohmann::ordered_json::array();
    // The expected array comes from SplitSubnets itself, so this checks only the escaping of each
    // piece and not the splitting.
    for (const std::string& piece : SplitSubnets(text)) subnets.push_back(piece);
    // When the text splits into no pieces no check is made; otherwise the array only has to appear
    // somewhere inside the update body, which holds other members too.
    if (!subnets.empty()) {
      EXPECT_NE(Body("connection", RecordForm::Update, options).find(subnets.dump()), std::string::npos);
    }
  }
}

// Only the connection's record carries the pre-shared key.
TEST(RecordBodyTest, OnlyTheConnectionSendsTheKey) {
  // SendsKey must be true for the connection alone, and the key's text must reach the body exactly
  // when SendsKey says so.
  for (const char* type_word : {"ike", "ipsec", "gateway", "connection"}) {
    SCOPED_TRACE(type_word);
    const Kind* kind = KindByTypeWord(type_word);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(SendsKey(kind->members), std::string_view(type_word) == "connection");
    const std::string body = Body(type_word, RecordForm::Update, OptionsOf({{Option::Key, "s3cret"}}));
    EXPECT_EQ(body.find("s3cret") != std::string::npos, SendsKey(kind->members)) << body;
  }
}

// An option is taken exactly when its text reaches the record: the warning
// for an option that was not sent rests on it.
TEST(RecordBodyTest, AnOptionIsTakenExactlyWhenItsTextIsSent) {
  // Every kind, both forms and every option are tried one by one, so TakesOption and RecordBody
  // cannot disagree about any single option.
  for (const char* type_word : {"ike", "ipsec", "gateway", "connection"}) {
    const Kind* kind = KindByTypeWord(type_word);
    ASSERT_NE(kind, nullptr);
    for (const RecordForm form : {RecordForm::Create, RecordForm::Update}) {
      for (size_t i = 0; i < kOptionCount; ++i) {
        const auto option = static_cast<Option>(i);
        SCOPED_TRACE(std::string(type_word) + (form == RecordForm::Create ? " create " : " update ") +
                     std::to_string(i));
        // "the-name" goes in as NAME, so a create body always holds a name; the marker is found
        // only if the option's own text was written.
        const std::string body = Body(type_word, form, OptionsOf({{option, "marked-text"}}), "the-name");
        EXPECT_EQ(TakesOption(kind->members, option, form), body.find("marked-text") != std::string::npos)
            << body;
      }
    }
  }
}

// A text that is no UTF-8 would be changed on its way: the record is
// refused, naming where the first such text of the record came from.
TEST(RecordBodyTest, TextThatIsNoUtf8IsRefusedByWhereItCameFrom) {
  // The byte 0xFF never occurs in UTF-8, so every text set to this value fails the check.
  const std::string bad = "x\xFF";
  struct Case {
    std::string_view type_word;
    RecordForm form;
    std::vector<std::pair<Option, std::string>> sources;  // each option set to `bad` under its source
    std::string name;
    std::string error;  // "" for a body
  };
  const Case cases[] = {
      {"ike", RecordForm::Create, {}, bad, "NAME is not valid UTF-8"},
      // NAME first, as it is written first.
      {"ike", RecordForm::Create, {{Option::Description, "-d"}}, bad, "NAME is not valid UTF-8"},
      {"ike", RecordForm::Create, {{Option::Description, "-d"}}, "n", "-d is not valid UTF-8"},
      // An update's NAME goes into the query, not the record.
      {"ike", RecordForm::Update, {}, bad, ""},
      {"ike", RecordForm::Update, {{Option::Name, "-name"}}, "n", "-name is not valid UTF-8"},
      // Options that the kind's record leaves out are never sent.
      {"ike", RecordForm::Create, {{Option::Key, "-k"}, {Option::Mtu, "-m"}}, "n", ""},
      {"ipsec", RecordForm::Create, {{Option::LifetimeValue, "-lv"}}, "n", "-lv is not valid UTF-8"},
      {"gateway",
       RecordForm::Create,
       {{Option::ConnectionId, "-connection_id"}},
       "n",
       "-connection_id is not valid UTF-8"},
      {"connection", RecordForm::Create, {{Option::Key, "CF_VPN_PSK"}}, "n", "CF_VPN_PSK is not valid UTF-8"},
      {"connection",
       RecordForm::Update,
       {{Option::Key, "the pre-shared key"}},
       "n",
       "the pre-shared key is not valid UTF-8"},
      // The first in the record's order, whatever the order of the command line.
      {"connection",
       RecordForm::Create,
       {{Option::Gateway, "-g"}, {Option::AdminState, "-as"}},
       "n",
       "-as is not valid UTF-8"},
      {"connection",
       RecordForm::Create,
       {{Option::CustomerIp, "-cip"}, {Option::DpdInterval, "-dpdint"}},
       "n",
       "-dpdint is not valid UTF-8"},
      {"connection", RecordForm::Create, {{Option::Subnets, "-cs"}}, "n", "-cs is not valid UTF-8"},
  };
  // Each case starts from fresh options, so only the listed sources hold the bad text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    RecordOptions options;
    for (const auto& [option, source] : c.sources) options.Set(option, bad, source);
    auto body = RecordBody(KindByTypeWord(c.type_word)->members, options, c.form, c.name);
    // For a case that expects a body, the test relies on a successful result giving an empty error
    // message.
    EXPECT_EQ(body.GetError().Message(), c.error);
  }
}

// From these cases: surrounding whitespace, brackets (even doubled) and quotes are stripped from
// the whole text and from each piece, then it is split on commas. Inner spaces stay ("a b"). Empty
// pieces between or after commas are kept, but "[]", [""] and "" give no pieces at all.
TEST(SubnetsTest, StripsBracketsAndQuotesThenSplits) {
  struct Case {
    const char* option;
    std::vector<std::string> subnets;
  };
  const Case cases[] = {
      {"[192.168.10.0/24,1.1.1.0/24]", {"192.168.10.0/24", "1.1.1.0/24"}},
      {R"(["192.168.10.0/24","1.1.1.0/24"])", {"192.168.10.0/24", "1.1.1.0/24"}},
      {R"(["10.0.0.0/24", "10.0.1.0/24"])", {"10.0.0.0/24", "10.0.1.0/24"}},
      {"[10.0.0.0/8, 172.16.0.0/12]", {"10.0.0.0/8", "172.16.0.0/12"}},
      {" [ a ] ", {"a"}},
      {"\t[\n  \"a\",\n  \"b\"\n]\n", {"a", "b"}},
      {"a b, c", {"a b", "c"}},  // only what stands around a piece
      {R"(a,"",b)", {"a", "", "b"}},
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

// Only the exact lower-case words up, true, down and false change: "Up", "TRUE", "1" and " up"
// pass through unchanged, and "" stays "".
TEST(AdminStateTest, NormalisesOnlyTheFourExactWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"up", "UP"}, {"true", "UP"},   {"down", "DOWN"}, {"false", "DOWN"}, {"Up", "Up"},
      {"UP", "UP"}, {"TRUE", "TRUE"}, {"", ""},         {"1", "1"},        {" up", " up"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormaliseAdminState(in), out) << in;
}

// Letters, digits and -._~ are kept; every other byte becomes % and two upper-case hex digits. For
// example é, the two bytes C3 A9, becomes %C3%A9, and NUL becomes %00.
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
  // The verb's record form decides which options are defined, and Parse returning an empty (false)
  // error means the words were accepted. The NAME is always "NAME".
  std::string ParsedBody(const Verb& verb, const std::string& type_word,
                         const std::vector<std::string>& words) {
    cli::FlagSet set("cmd");
    RecordOptions options;
    DefineRecordOptions(set, options, verb.record);
    EXPECT_FALSE(set.Parse(words));
    return Body(type_word, verb.record, options, "NAME");
  }
  std::string Create(const std::string& type_word, const std::vector<std::string>& words) {
    return ParsedBody(kCreate, type_word, words);
  }
  std::string Update(const std::string& type_word, const std::vector<std::string>& words) {
    return ParsedBody(kUpdate, type_word, words);
  }
};

TEST_F(BodyTest, CreateFillsTheFieldsOfTheKind) {
  EXPECT_EQ(Create("ike", {}), R"({"name":"NAME","lifetime":{}})");
  // -mtu, -k and -t parse for a create of any kind, but the ike record takes none of them, so the
  // body is the same as with no options.
  EXPECT_EQ(Create("ike", {"-mtu", "1400", "-k", "psk", "-t", "x"}), R"({"name":"NAME","lifetime":{}})");
  // -description and -d fill one text and the later one wins, so "second" is sent.
  EXPECT_EQ(Create("ipsec", {"-auth", "sha1", "-e", "aes-128", "-p", "group2", "-lu", "seconds", "-lv",
                             "3600", "-g", "gw", "-description", "first", "-d", "second"}),
            R"({"name":"NAME","description":"second","encryption_algorithm":"aes-128","pfs":"group2",)"
            R"("lifetime":{"units":"seconds","value":"3600"},"gateway_name":"gw","auth_algorithm":"sha1"})");
  // -g is accepted on the line but the gateway record takes no gateway name, so it is dropped.
  EXPECT_EQ(Create("gateway", {"-t", "allSingleContainers", "-s", "sp", "-connid", "c9", "-g", "ignored"}),
            R"({"name":"NAME","type":"allSingleContainers","space":"sp","connection_id":"c9"})");
  // "-as true" is normalised to "UP", and the body follows the connection's member order, not the
  // order on the command line.
  EXPECT_EQ(Create("connection", {"-as",         "true",    "-cs",      "[10.0.0.0/24,10.1.0.0/24]",
                                  "-dpdint",     "30",      "-k",       "s3cret",
                                  "-mtu",        "1500",    "-ike",     "ik",
                                  "-ipsec",      "ip",      "-i",       "bi-directional",
                                  "-pa",         "5.6.7.8", "-cip",     "1.2.3.4",
                                  "-g",          "gw",      "-type",    "t1",
                                  "-dpd-action", "hold",    "-dpdtout", "120"}),
            R"({"name":"NAME","admin_state":"UP","ikepolicy_name":"ik","initiator":"bi-directional",)"
            R"("ipsecpolicy_name":"ip","mtu":"1500","peer_address":"5.6.7.8","psk":"s3cret","type":"t1",)"
            R"("customer_subnets":["10.0.0.0/24","10.1.0.0/24"],)"
            R"("dpd":{"action":"hold","interval":"30","timeout":"120"},"gateway_name":"gw",)"
            R"("customer_gateway":"1.2.3.4"})");
}

TEST_F(BodyTest, UpdateSendsOnlyWhatWasGiven) {
  // Even an update with no options sends the nested lifetime or dpd object empty; a gateway has
  // none, so its body is {}.
  EXPECT_EQ(Update("ike", {}), R"({"lifetime":{}})");
  EXPECT_EQ(Update("ipsec", {"-n", "renamed"}), R"({"name":"renamed","lifetime":{}})");
  EXPECT_EQ(Update("gateway", {}), R"({})");
  EXPECT_EQ(Update("connection", {}), R"({"dpd":{}})");
  // "false" is normalised to "DOWN", and -name is the only way an update writes "name".
  EXPECT_EQ(Update("connection", {"-admin_state", "false", "-name", "c2"}),
            R"({"name":"c2","admin_state":"DOWN","dpd":{}})");
}

}  // namespace
}  // namespace vpn
