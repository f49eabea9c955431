/*
 * Tests FlagSet, which binds named options to variables and parses words with one or two leading
 * dashes. String options take "=value" or the next word, and booleans are set by presence or by
 * "=value". Parsing stops at the first word that is no option, or just after a first "--", and
 * Args keeps what remains. On failure, Parse returns an error and writes it, followed by "Usage
 * of" with the set's name and a sorted listing, to the stream given to SetOutput; on success it
 * writes nothing.
 */
#include "cli/flags.h"

#include <gtest/gtest.h>

#include <sstream>

namespace cli {
namespace {

// An option set with a string option and alias, a boolean and alias, and
// a second string with a default; its report goes to `out`.
struct Fixture {
  std::string s;
  std::string x;
  bool b = false;
  std::ostringstream out;
  FlagSet set{"ike-create"};
  Fixture() {
    set.SetOutput(out);
    set.StringVar(&s, "s", "", "string value");
    // Two names bound to one variable act as aliases: the one given last wins, and Lookup of
    // either reports the shared value.
    set.StringVar(&s, "str", "", "string value (shorthand)");
    set.BoolVar(&b, "b", false, "boolean value");
    set.BoolVar(&b, "bb", false, "boolean value (shorthand)");
    set.StringVar(&x, "x", "dflt", "with default");
  }
};

// Entries are sorted by name. A one-letter boolean keeps its usage on its own line after a tab,
// while every other entry moves it to an indented next line. A default is shown only when it is
// neither empty nor "0" nor false.
const char kListing[] =
    "  -b\tboolean value\n"
    "  -bb\n    \tboolean value (shorthand)\n"
    "  -s string\n    \tstring value\n"
    "  -str string\n    \tstring value (shorthand)\n"
    "  -x string\n    \twith default (default \"dflt\")\n";

struct SyntaxCase {
  std::vector<std::string> words;
  std::string s;
  bool b;
  std::vector<std::string> rest;
};

TEST(FlagSetTest, ParsesTheOptionSyntax) {
  // "-s=" sets an empty string and leaves "next" as an argument, "-b false" leaves "false" as one
  // because booleans take a value only after "=", and a lone "-" or a name ends option parsing.
  const SyntaxCase cases[] = {
      {{}, "", false, {}},
      {{"-s", "v"}, "v", false, {}},
      {{"--s", "v"}, "v", false, {}},
      {{"-s=v"}, "v", false, {}},
      {{"--str=a=b"}, "a=b", false, {}},
      {{"-s=", "next"}, "", false, {"next"}},
      {{"-s", "-b"}, "-b", false, {}},  // a string option takes the next word even with a dash
      {{"-s", "--"}, "--", false, {}},
      {{"-b"}, "", true, {}},
      {{"--bb"}, "", true, {}},
      {{"-b", "-b=false"}, "", false, {}},
      {{"-b", "false"}, "", true, {"false"}},
      {{"NAME", "-b"}, "", false, {"NAME", "-b"}},
      {{"-b", "NAME", "-s", "v"}, "", true, {"NAME", "-s", "v"}},
      {{"-", "-b"}, "", false, {"-", "-b"}},
      {{"--", "-b"}, "", false, {"-b"}},
      {{"-b", "--", "--"}, "", true, {"--"}},
      {{"-s", "one", "-str", "two"}, "two", false, {}},
      {{"-str", "two", "-s", "one"}, "one", false, {}},
  };
  for (const auto& c : cases) {
    Fixture f;
    std::string joined;
    for (const auto& w : c.words) joined += "[" + w + "]";
    SCOPED_TRACE(joined);
    // Success is an empty Error, which tests false.
    EXPECT_FALSE(f.set.Parse(c.words));
    EXPECT_EQ(f.s, c.s);
    EXPECT_EQ(f.b, c.b);
    EXPECT_EQ(f.set.Args(), c.rest);
    EXPECT_EQ(f.out.str(), "");
    // The alias shows the same value as its long form.
    EXPECT_EQ(f.set.Lookup("str")->value->String(), c.s);
    EXPECT_EQ(f.set.Lookup("bb")->value->String(), c.b ? "true" : "false");
  }
}

TEST(FlagSetTest, AcceptsEveryBooleanSpelling) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) {
    Fixture f;
    EXPECT_FALSE(f.set.Parse({std::string("-b=") + t})) << t;
    EXPECT_TRUE(f.b) << t;
  }
  for (const char* t : {"0", "f", "F", "FALSE", "false", "False"}) {
    Fixture f;
    // "-b" first sets the variable true, so each false spelling is seen to reset it through the
    // alias.
    EXPECT_FALSE(f.set.Parse({"-b", std::string("-bb=") + t})) << t;
    EXPECT_FALSE(f.b) << t;
  }
}

TEST(FlagSetTest, ReportsErrorsWithTheListing) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  // "--nope=1" is reported with one dash and without its value; an empty boolean value is refused,
  // and three dashes or an empty name are bad syntax.
  const Case cases[] = {
      {{"-nope"}, "flag provided but not defined: -nope"},
      {{"--nope=1"}, "flag provided but not defined: -nope"},
      {{"-b", "-peer_id", "P"}, "flag provided but not defined: -peer_id"},
      {{"-s"}, "flag needs an argument: -s"},
      {{"-b", "--str"}, "flag needs an argument: -str"},
      {{"-b=xyz"}, R"(invalid boolean value "xyz" for -b: strconv.ParseBool: parsing "xyz": invalid syntax)"},
      {{"-bb="}, R"(invalid boolean value "" for -bb: strconv.ParseBool: parsing "": invalid syntax)"},
      {{"-b=yes"}, R"(invalid boolean value "yes" for -b: strconv.ParseBool: parsing "yes": invalid syntax)"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--=x"}, "bad flag syntax: --=x"},
  };
  for (const auto& c : cases) {
    Fixture f;
    SCOPED_TRACE(c.error);
    base::Error err = f.set.Parse(c.words);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), c.error);
    // The error's text, a newline, the usage header and the full listing, in that order.
    EXPECT_EQ(f.out.str(), c.error + "\nUsage of ike-create:\n" + kListing);
  }
}

TEST(FlagSetTest, ReportsAValueThatTheOptionRefuses) {
  class Digits : public FlagValue {
   public:
    std::string String() const override { return v; }
    base::Error Set(const std::string& text) override {
      if (text.find_first_not_of("0123456789") != std::string::npos) return base::Error::New("not a number");
      v = text;
      return {};
    }
    std::string TypeName() const override { return "value"; }
    std::string v = "0";
  };
  FlagSet set("cmd");
  std::ostringstream out;
  set.SetOutput(out);
  // Var takes any FlagValue, and the message its Set returns is wrapped with the text given and
  // the option's name.
  set.Var(std::make_shared<Digits>(), "n", "a number");
  base::Error err = set.Parse({"-n", "12a"});
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), R"(invalid value "12a" for flag -n: not a number)");
  // A type word other than "string" is listed, and a "0" default is not shown.
  EXPECT_EQ(out.str(), err.Message() + "\nUsage of cmd:\n  -n value\n    \ta number\n");
}

TEST(FlagSetTest, HelpRequestPrintsOnlyTheListing) {
  // Without a defined "h" or "help" option, each of these spellings, even with a value, asks for
  // help: only the listing is printed, with no error line.
  for (const char* word : {"-h", "--help", "-help=x"}) {
    Fixture f;
    base::Error err = f.set.Parse({word});
    ASSERT_TRUE(err) << word;
    EXPECT_EQ(err.Message(), "flag: help requested");
    EXPECT_EQ(f.out.str(), std::string("Usage of ike-create:\n") + kListing);
  }
}

TEST(FlagSetTest, HelpIsAnOrdinaryOptionWhenDefined) {
  FlagSet set("cmd");
  std::ostringstream out;
  set.SetOutput(out);
  bool h = false;
  set.BoolVar(&h, "h", false, "help");
  EXPECT_FALSE(set.Parse({"-h"}));
  EXPECT_TRUE(h);
  EXPECT_EQ(out.str(), "");
}

TEST(FlagSetTest, RemembersWhichNamesWereGiven) {
  Fixture f;
  // IsSet records the name as written, so "s" counts as unset though its variable changed, and
  // "-b=false" counts as set although it gives the default.
  ASSERT_FALSE(f.set.Parse({"-str", "v", "-b=false"}));
  EXPECT_TRUE(f.set.IsSet("str"));
  EXPECT_FALSE(f.set.IsSet("s"));
  EXPECT_TRUE(f.set.IsSet("b"));
  EXPECT_FALSE(f.set.IsSet("x"));
}

TEST(FlagSetTest, ListingFollowsTheLayoutRules) {
  FlagSet set("cmd");
  std::string a, dash, under, zero, upper;
  bool on = false, off = false;
  set.StringVar(&a, "ab", "", "plain");
  set.StringVar(&dash, "a-b", "say \"hi\"", "quoted default");
  set.StringVar(&under, "a_b", "0", "zero default hidden");
  set.StringVar(&upper, "B", "", "upper case sorts first");
  set.BoolVar(&on, "t", true, "true default");
  set.BoolVar(&off, "f", false, "false default hidden");
  std::ostringstream out;
  set.SetOutput(out);
  set.PrintDefaults();
  // The byte order puts "B" before lower case and "-" before "_" before "b". The quote marks
  // inside a default are escaped.
  EXPECT_EQ(out.str(),
            "  -B string\n    \tupper case sorts first\n"
            "  -a-b string\n    \tquoted default (default \"say \\\"hi\\\"\")\n"
            "  -a_b string\n    \tzero default hidden\n"
            "  -ab string\n    \tplain\n"
            "  -f\tfalse default hidden\n"
            "  -t\ttrue default (default true)\n");
}

TEST(FlagSetTest, TheDefaultIsTheValueAtDefinition) {
  FlagSet set("cmd");
  std::string v;
  set.StringVar(&v, "e", "https://vpn.example", "endpoint");
  ASSERT_FALSE(set.Parse({"-e", "other"}));
  EXPECT_EQ(v, "other");
  // def_value keeps the value given at definition, whatever parsing later stores.
  EXPECT_EQ(set.Lookup("e")->def_value, "https://vpn.example");
  EXPECT_EQ(set.Defaults(), "  -e string\n    \tendpoint (default \"https://vpn.example\")\n");
}

TEST(FlagSetTest, RedefiningANameIsAProgrammingError) {
  FlagSet set("cmd");
  std::string v;
  set.StringVar(&v, "d", "", "one");
  // A second definition of a name throws std::logic_error instead of returning an error.
  EXPECT_THROW(set.StringVar(&v, "d", "", "two"), std::logic_error);
}

}  // namespace
}  // namespace cli
