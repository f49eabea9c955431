/*
 * Tests the colour choice: whether colour is on, and whether plain text is asked for. The inputs
 * are ZELCORA_COLOR, NO_COLOR, TERM, the user's setting, and whether standard output is a
 * terminal. SetColorVariables feeds in the variables. ColorsEnabled and PlainTextAsked evaluate
 * them at once, while InitColorSupport records the choice that the colour functions and PlainText
 * use later. ScopedTerminal points descriptor 1 at a pseudo-terminal or at /dev/null around
 * InitColors. Decolorize is checked against fixed cases and against the regex it mirrors.
 */
#include "terminal/color.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

// GCC 12 warns falsely inside <regex> in sanitizer builds; clang knows no such warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "redirect.h"
#include "scoped_env.h"

namespace terminal {
namespace {

using terminal_test::Pty;
using terminal_test::ScopedFd;

// A variable's value as main reads it: "" when unset (nullptr).
std::string Value(const char* value) { return value ? value : ""; }

// Runs start-up with standard output on a terminal (or not) for one scope.
class ScopedTerminal {
 public:
  // Descriptor 1 is redirected before InitColors runs, so the terminal check sees the new target.
  // The destructor restores it and runs InitColors again, so later tests see the real standard
  // output.
  explicit ScopedTerminal(bool terminal) {
    if (terminal) {
      EXPECT_GE(pty_.slave, 0);
      fd_.emplace(1, pty_.slave);
    } else {
      null_ = open("/dev/null", O_WRONLY);
      fd_.emplace(1, null_);
    }
    InitColors();
    EXPECT_EQ(TerminalSupportsColors(), terminal);
  }
  ~ScopedTerminal() {
    fd_.reset();
    if (null_ >= 0) close(null_);
    InitColors();
  }

 private:
  Pty pty_;
  int null_ = -1;
  std::optional<ScopedFd> fd_;
};

TEST(ColorsEnabledTest, DecisionTable) {
  struct Case {
    const char* env;  // nullptr: unset
    const char* user;
    bool terminal;
    bool want;
  };
  // Only the exact words "true" and "false" in ZELCORA_COLOR decide. "", "TRUE" and "1" fall
  // through to the user's setting, and then to the terminal check. For example, {"TRUE","",true}
  // is on only because output is a terminal.
  const Case cases[] = {
      {nullptr, "", false, false},    {"", "", false, false},      {"true", "", false, true},
      {"TRUE", "", false, false},     {"1", "", false, false},     {"false", "true", false, false},
      {"false", "true", true, false}, {"", "false", false, false}, {"", "false", true, false},
      {"true", "false", false, true}, {"", "true", false, true},   {nullptr, "", true, true},
      {"TRUE", "", true, true},       {"false", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "env=" << (c.env ? c.env : "<unset>") << " user=" << c.user
                                    << " terminal=" << c.terminal);
    ScopedTerminal terminal(c.terminal);
    // NO_COLOR is empty and TERM is xterm, so neither convention turns colour off in this table.
    SetColorVariables({.zelcora_color = Value(c.env), .no_color = "", .term = "xterm"});
    SetUserAskedForColors(c.user);
    EXPECT_EQ(ColorsEnabled(), c.want);
    // The user's setting is cleared after each case so it cannot leak into the next case or test.
    SetUserAskedForColors("");
  }
  SetColorVariables({});
}

// NO_COLOR and TERM=dumb turn colour off where ZELCORA_COLOR does not decide.
TEST(ColorsEnabledTest, ConventionsOfOtherTools) {
  struct Case {
    const char* env;  // ZELCORA_COLOR; nullptr: unset
    const char* no_color;
    const char* term;
    const char* user;
    bool want;
  };
  // An empty NO_COLOR counts as unset, and TERM is compared case-sensitively ("DUMB" keeps
  // colour). An exact "true" in ZELCORA_COLOR, or a user's "true", overrides both conventions. A
  // non-deciding value such as "maybe" does not.
  const Case cases[] = {
      {nullptr, "1", "xterm", "", false},    {"", "1", "xterm", "", false},
      {nullptr, "", "xterm", "", true},      {nullptr, nullptr, "dumb", "", false},
      {"", nullptr, "dumb", "", false},      {nullptr, nullptr, nullptr, "", true},
      {"true", "1", "dumb", "", true},       {"false", nullptr, "xterm", "", false},
      {nullptr, "1", "xterm", "true", true}, {"maybe", "1", "xterm", "", false},
      {nullptr, nullptr, "DUMB", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ZELCORA_COLOR=" << (c.env ? c.env : "<unset>")
                                    << " NO_COLOR=" << (c.no_color ? c.no_color : "<unset>")
                                    << " TERM=" << (c.term ? c.term : "<unset>") << " user=" << c.user);
    ScopedTerminal terminal(true);
    SetColorVariables({.zelcora_color = Value(c.env), .no_color = Value(c.no_color), .term = Value(c.term)});
    SetUserAskedForColors(c.user);
    EXPECT_EQ(ColorsEnabled(), c.want);
    SetUserAskedForColors("");
  }
  SetColorVariables({});
}

// Plain text (no bold either) when a convention asks for it and colour stays off.
TEST(ColorsEnabledTest, PlainTextAsked) {
  struct Case {
    const char* env;  // ZELCORA_COLOR; nullptr: unset
    const char* no_color;
    const char* term;
    const char* user;
    bool want;
  };
  // Plain text is asked for when NO_COLOR or TERM=dumb applies and colour ends up off.
  // ZELCORA_COLOR=false alone does not ask for it ({"false",nullptr,"xterm"} is false). With user
  // "true", ZELCORA_COLOR=false still wins and NO_COLOR then asks for plain text.
  const Case cases[] = {
      {nullptr, "1", "xterm", "", true},
      {nullptr, nullptr, "dumb", "", true},
      {"", "1", "dumb", "", true},
      {"false", "1", "xterm", "", true},
      {"false", nullptr, "dumb", "", true},
      {"TRUE", "1", "xterm", "", true},
      {"true", "1", "xterm", "", false},
      {"true", nullptr, "dumb", "", false},
      {nullptr, "1", "xterm", "true", false},
      {"false", "1", "xterm", "true", true},
      {"false", nullptr, "xterm", "", false},
      {nullptr, "", "xterm", "", false},
      {nullptr, nullptr, nullptr, "", false},
      {nullptr, nullptr, "DUMB", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ZELCORA_COLOR=" << (c.env ? c.env : "<unset>")
                                    << " NO_COLOR=" << (c.no_color ? c.no_color : "<unset>")
                                    << " TERM=" << (c.term ? c.term : "<unset>") << " user=" << c.user);
    ScopedTerminal terminal(true);
    SetColorVariables({.zelcora_color = Value(c.env), .no_color = Value(c.no_color), .term = Value(c.term)});
    SetUserAskedForColors(c.user);
    EXPECT_EQ(PlainTextAsked(), c.want);
    // Decided at start-up: the variables read then hold afterwards.
    InitColorSupport();
    EXPECT_EQ(PlainText(), c.want);
    SetUserAskedForColors("");
  }
  SetColorVariables({});
}

TEST(ColorFunctionsTest, WrapInBoldCodeWhenOn) {
  SetColorVariables({.zelcora_color = "true"});
  // Standard output is /dev/null here, so any colour in this test comes from the variable alone.
  ScopedTerminal terminal(false);
  // Each function wraps the text as ESC[1;<code>m … ESC[0m, so the text is always bold as well.
  EXPECT_EQ(SuccessColor("OK"), "\x1B[1;32mOK\x1B[0m");
  EXPECT_EQ(FailureColor("FAILED"), "\x1B[1;31mFAILED\x1B[0m");
  EXPECT_EQ(HeaderColor("h"), "\x1B[1;38mh\x1B[0m");
  EXPECT_EQ(CommandColor("c"), "\x1B[1;33mc\x1B[0m");
  EXPECT_EQ(EntityNameColor("e"), "\x1B[1;36me\x1B[0m");
  EXPECT_EQ(PromptColor("p"), "\x1B[1;36mp\x1B[0m");
  EXPECT_EQ(TableContentHeaderColor("t"), "\x1B[1;36mt\x1B[0m");
  EXPECT_EQ(WarningColor("w"), "\x1B[1;35mw\x1B[0m");
  // Even empty text gets both the opening and the reset sequence.
  EXPECT_EQ(ColorizeBold("", 7), "\x1B[1;7m\x1B[0m");

  // The choice holds until it is made again.
  SetColorVariables({.zelcora_color = "false"});
  // ColorsEnabled reads the new variables at once, but SuccessColor keeps the recorded choice
  // until InitColorSupport runs again.
  EXPECT_FALSE(ColorsEnabled());
  EXPECT_EQ(SuccessColor("OK"), "\x1B[1;32mOK\x1B[0m");
  InitColorSupport();
  EXPECT_EQ(SuccessColor("OK"), "OK");
  SetColorVariables({});
}

TEST(ColorFunctionsTest, TextUnchangedWhenOff) {
  ScopedTerminal terminal(false);
  // None of these values is exactly "true", and output is not a terminal, so colour stays off.
  // "a%sb" coming back unchanged shows the functions do no formatting.
  for (const char* value : {"", "TRUE", "1", "yes"}) {
    SetColorVariables({.zelcora_color = value});
    InitColorSupport();
    EXPECT_EQ(SuccessColor("OK"), "OK") << value;
    EXPECT_EQ(HeaderColor("a%sb"), "a%sb") << value;
  }
  SetColorVariables({});
}

TEST(DecolorizeTest, RemovesColourSequencesOnly) {
  // A sequence is removed only when it has at most two parameters of one or two digits each and
  // ends in m, | or K. Three digits, three parameters, a trailing ';', a 'J' ending or a cut-off
  // sequence at the end are kept. For ESC ESC[1m, only the second, complete sequence goes.
  const std::pair<std::string, std::string> cases[] = {
      {"\x1B[1;32mOK\x1B[0m", "OK"},
      {"a\x1B[Kb", "ab"},
      {"\x1B[mx\x1B[0my", "xy"},
      {"\x1B[12|x", "x"},
      {"\x1B[01;02mx", "x"},
      {"\x1B[123mx", "\x1B[123mx"},
      {"\x1B[1;123mx", "\x1B[1;123mx"},
      {"\x1B[1;2;3mx", "\x1B[1;2;3mx"},
      {"\x1B[1;mx", "\x1B[1;mx"},
      {"\x1B[1Jx", "\x1B[1Jx"},
      {"\x1B\x1B[1mX", "\x1BX"},
      {"end\x1B", "end\x1B"},
      {"end\x1B[", "end\x1B["},
      {"end\x1B[1", "end\x1B[1"},
      {"end\x1B[1;2", "end\x1B[1;2"},
      {"\x1B[1;38m\x1B[1mhead\x1B[0m\x1B[0m", "head"},
      {"plain 100%", "plain 100%"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Decolorize(in), want) << testing::PrintToString(in);
}

// Compares with the pattern itself on random texts over the bytes it names.
TEST(DecolorizeTest, AgreesWithThePattern) {
  // The bracket [m|K] matches 'm', '|' or 'K', which is why '|' ends a sequence too.
  const std::regex pattern("\x1B\\[([0-9]{1,2}(;[0-9]{1,2})?)?[m|K]");
  // The alphabet holds every byte the pattern names, three sample digits and 'x' as ordinary text.
  // Seed 7 makes the 20000 texts of up to 13 bytes the same on every run.
  const char alphabet[] = {'\x1B', '[', '0', '4', '9', ';', 'm', '|', 'K', 'x'};
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (size_t n = rng() % 14; n > 0; --n) text += alphabet[rng() % sizeof alphabet];
    ASSERT_EQ(Decolorize(text), std::regex_replace(text, pattern, "")) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace terminal
