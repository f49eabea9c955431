/*
 * Checks the HostUI adapter over a terminal UI that reads from and writes to in-memory streams:
 * prompt colouring, the yes and no answers Confirm accepts, tables written to the UI stream, and
 * the usage failure text.
 */
#include "hostkit/host_ui.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "common/test_support.h"
#include "terminal/scoped_env.h"

namespace hostkit {
namespace {

using terminal_test::ScopedColor;
using test_support::CaptureStdout;

class HostUITest : public testing::Test {
 protected:
  std::istringstream in_;
  std::ostringstream out_;
  std::unique_ptr<terminal::UI> ui_ = terminal::NewUI(in_, out_);
  // Declared after ui_ and out_ because members are initialised in declaration order and this one
  // refers to both.
  HostUI host_{*ui_, out_};
  ScopedColor color_{false};
};

TEST_F(HostUITest, PromptIsColouredLikeTheOtherMessages) {
  host_.Prompt("p %s", {"x"});
  {
    ScopedColor on(true);
    host_.Prompt("p %s", {"x"});
  }
  EXPECT_EQ(out_.str(), "p x\n\x1B[1;36mp x\x1B[0m\n");
}

TEST_F(HostUITest, ConfirmAcceptsYAndYesOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"y\n", true},  {"yes\n", true}, {"YES\n", true},   {"  yEs \r\n", true},
      {"Y\n", true},  {"no\n", false}, {"yess\n", false}, {"\n", false},
      {"yes", false}, {"", false},     {"y es\n", false},
  };
  CaptureStdout cout;
  for (const auto& [input, want] : cases) {
    // Clears the end-of-file and fail flags left by the previous case; otherwise the next read
    // would fail at once.
    in_.clear();
    in_.str(input);
    EXPECT_EQ(host_.Confirm("Really?"), want) << testing::PrintToString(input);
  }
}

TEST_F(HostUITest, NewTableWritesToTheUIStream) {
  auto table = host_.NewTable({"a", "bb"});
  table->Add({"x", "y"});
  table->Print();
  EXPECT_EQ(out_.str(), "a   bb   \nx   y   \n");
}

TEST_F(HostUITest, FailWithUsagePrintsUsageAndReturns) {
  host_.FailWithUsage({"ike-create", "NAME:\n   ike-create\n"});
  EXPECT_EQ(out_.str(), "FAILED\nIncorrect Usage.\n\nNAME:\n   ike-create\n\n");
}

}  // namespace
}  // namespace hostkit
