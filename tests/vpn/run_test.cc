#include "vpn/run.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>

#include "terminal/ui.h"
#include "vpn/output_form.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

// The top of a run: how it ends, for runs that end before any exchange.
class RunTest : public vpn_test::VpnTest {
 protected:
  std::pair<int, std::string> Run(const std::vector<std::string>& command_line, OutputChoice output = {}) {
    std::ostringstream out;
    auto ui = terminal::NewUI(std::cin, out);
    const int status = RunCommand(login_, command_line, Settings(), output, vpn_test::NoCfFile(), ui.get());
    return {status, out.str()};
  }

  vpn_test::FakeLogin login_;
};

// A plain reason stands alone; any other failure comes under FAILED.
TEST_F(RunTest, FailuresEndTheRunWithStatusOne) {
  EXPECT_EQ(Run({}), (std::pair<int, std::string>{1, "Error: no command given\n"}));
  auto [status, out] = Run({"ike-list"});
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(out.starts_with("FAILED\nUnexpected subcommand 'ike-list', try 'zelcora vpn help'")) << out;
}

// A form that is no choice ends the run before the command is even resolved.
TEST_F(RunTest, AnOutputFormThatIsNoChoiceEndsTheRunFirst) {
  EXPECT_EQ(Run({"ikes"}, {OutputForm::Table, base::Error::New("Error: bad form")}),
            (std::pair<int, std::string>{1, "FAILED\nError: bad form\n\n"}));
  EXPECT_EQ(login_.api_endpoint_reads, 0);
}

// Help and the option listing are the output of a run that succeeded,
// with no OK before them.
TEST_F(RunTest, HelpIsTheOutputOfASuccessfulRun) {
  for (const auto& command_line : {std::vector<std::string>{"ike", "--help"}, {"ikes", "-pd"}}) {
    SCOPED_TRACE(command_line[0]);
    auto [status, out] = Run(command_line);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(
        out.starts_with(command_line[0] == "ike" ? "USAGE:\nzelcora vpn ike NAME\n\nOPTIONS:\n" : "  -"))
        << out;
    EXPECT_EQ(out.find("OK"), std::string::npos) << out;
  }
}

// A login state that throws, as a library at its limit may.
template <typename Exception>
class ThrowingLogin : public vpn_test::FakeLogin {
 public:
  base::Expected<std::string> ApiEndpoint() override { throw Exception("limit of a library"); }
};

class NoMemoryLogin : public vpn_test::FakeLogin {
 public:
  base::Expected<std::string> ApiEndpoint() override { throw std::bad_alloc(); }
};

TEST_F(RunTest, AnExceptionEndsTheRunWithItsText) {
  ThrowingLogin<std::length_error> login;
  std::ostringstream out;
  auto ui = terminal::NewUI(std::cin, out);
  EXPECT_EQ(RunCommand(login, {"ikes"}, Settings(), {}, vpn_test::NoCfFile(), ui.get()), 1);
  EXPECT_EQ(out.str(), "limit of a library\n");
}

TEST_F(RunTest, MemoryThatRunsOutIsAFailure) {
  NoMemoryLogin login;
  std::ostringstream out;
  auto ui = terminal::NewUI(std::cin, out);
  EXPECT_EQ(RunCommand(login, {"ikes"}, Settings(), {}, vpn_test::NoCfFile(), ui.get()), 1);
  EXPECT_EQ(out.str(), "FAILED\nThe command ran out of memory.\n\n");
}

}  // namespace
}  // namespace vpn
