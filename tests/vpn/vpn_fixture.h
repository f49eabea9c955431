// Shared test helpers for the VPN commands: a fake host context, a fake
// login state, scoped environment changes, captured output and runs in a
// child process.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/error.h"
#include "base/expected.h"
#include "base/strings.h"
#include "cli/options.h"
#include "common/fake_context.h"
#include "common/test_support.h"
#include "hostkit/plugin.h"
#include "i18n/translate.h"
#include "terminal/color.h"
#include "vpn/login_state.h"
#include "vpn/settings.h"

namespace vpn_test {

using test_support::CaptureStdout;
using test_support::FakeContext;
using test_support::ReadFile;
using test_support::ScopedEnv;

// The English catalogue and the option texts, as start-up sets them.
inline void InitProcessTexts() {
  i18n::SetT(i18n::InitWithLocale("en_US"));
  cli::InitOptionTexts(base::Env(vpn::kTraceVariable), vpn::kTraceVariable, vpn::kEndpointVariable);
}

// The login state FakeContext holds, for the code below the host contract.
class FakeLogin : public vpn::LoginState {
 public:
  std::string api_endpoint = "https://api.eu-de.zelcora.cloud";
  vpn::SpaceRef space{"space-guid-1", "dev"};
  int api_endpoint_reads = 0;

  base::Expected<std::string> ApiEndpoint() override {
    ++api_endpoint_reads;
    return api_endpoint;
  }
  base::Expected<vpn::SpaceRef> CurrentSpace() override { return space; }
};

// No Cloud Foundry file: the tests' stand-ins for cf trace no token of one.
inline base::Expected<std::string> NoCfFile() { return base::Error::New("no home directory"); }

// A neutral environment: no trace, no colour, no endpoint override, the
// table form.
class VpnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitProcessTexts();
    terminal::SetColorVariables({.zelcora_color = "false"});
    terminal::InitColorSupport();
  }
  void TearDown() override { InitProcessTexts(); }

  ScopedEnv trace_{"ZELCORA_TRACE", nullptr};
  ScopedEnv endpoint_{"CF_VPN_ENDPOINT", nullptr};
  ScopedEnv output_{"CF_VPN_OUTPUT", nullptr};
};

struct ChildResult {
  int status = -1;  // exit status, or -1 when the child did not exit
  std::string out;
  std::string err;
};

// Runs `body` in a child process with standard output and error sent to
// files; a normal return ends the child with status 0.
inline ChildResult RunInChild(const std::function<void()>& body) {
  auto dir = std::filesystem::temp_directory_path() / ("vpn_child_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto out_path = dir / "out";
  auto err_path = dir / "err";
  terminal::Stdout().flush();
  terminal::Stderr().flush();
  pid_t pid = ::fork();
  if (pid == 0) {
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    body();
    terminal::Stdout().flush();
    terminal::Stderr().flush();
    std::exit(0);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  ChildResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  std::filesystem::remove_all(dir);
  return r;
}

}  // namespace vpn_test
