// Command lines: the option parser alone, then parseFlagset of the family
// the command names, and the request record the options fill.
//
// Input: one selector byte, then words separated by NUL bytes. The selector
// picks the command name (or takes the first word as the name) and whether
// the first remaining word becomes CF_VPN_ENDPOINT.
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "cli/command_line.h"
#include "cli/flags.h"
#include "cli/options.h"
#include "common/fake_context.h"
#include "fuzz_util.h"
#include "runtime/plugin.h"
#include "trace/trace.h"
#include "vpn/kinds.h"
#include "vpn/multi_cmd.h"
#include "vpn/record_options.h"
#include "vpn/resources.h"

namespace {

constexpr std::array<const char*, 20> kCommands = {
    "ike-create", "ipsec-create", "connection-create", "gateway-create",
    "ikes",       "ipsecs",       "connections",       "gateways",
    "ike",        "ipsec",        "connection",        "gateway",
    "ike-delete", "ipsec-delete", "connection-delete", "gateway-delete",
    "ike-update", "ipsec-update", "connection-update", "gateway-update"};

// The bare parser over a set with every kind of option.
void ParseAlone(const std::vector<std::string>& words) {
  cli::FlagSet set("fuzz");
  set.SetOutput(fuzz::NullStream());
  vpn::RecordOptions options;
  vpn::DefineUpdateOptions(set, options);
  bool verbose = false;
  set.BoolVar(&verbose, "verbose", false, "verbose");
  set.BoolVar(&verbose, "v", false, "verbose");
  base::Error err = set.Parse(words);
  if (err) return;
  // What is left is a tail of the words.
  const auto& rest = set.Args();
  if (rest.size() > words.size() ||
      !std::equal(rest.begin(), rest.end(), words.end() - static_cast<std::ptrdiff_t>(rest.size()))) {
    fuzz::Violation("remaining arguments are not a tail of the command line");
  }
  (void)set.Defaults();
}

// The family's own option set and parseFlagset, as the handlers build them.
void ParseAsCommand(const std::vector<std::string>& command_line) {
  // A logged-in host context; nothing in it comes from the input.
  static test_support::FakeContext context;
  vpn::MultiCmd cmd;
  cmd.cli = &context;
  cmd.ui = &terminal::StdUI();
  cmd.state.original_cmd = command_line.at(0);
  cmd.state.args = cli::RewriteCommandLine(command_line);
  const std::string family = cli::GetTrimmedCommand(cmd.state.args[0]);
  const std::string typ = cmd.state.args[1];

  cli::FlagSet set(cmd.state.original_cmd);
  set.SetOutput(fuzz::NullStream());
  vpn::RecordOptions options;
  int positional = 1;
  if (family == "create") {
    vpn::DefineCreateOptions(set, options);
  } else if (family == "update") {
    vpn::DefineUpdateOptions(set, options);
  } else if (family == "show") {
    positional = vpn::KindByListWord(typ) ? 0 : 1;
  } else if (family != "delete") {
    return;  // the dispatcher refuses it before any parsing
  }
  cli::FlagSetDescriptor descriptor{cmd.state.original_cmd, positional, &set};
  try {
    auto [words, err] = cmd.ParseFlagset(descriptor);
    if (err) return;
    if (words.size() != static_cast<size_t>(positional))
      fuzz::Violation("wrong number of positional arguments");
    const std::string name = words.empty() ? "" : words[0];
    nlohmann::ordered_json body =
        family == "update" ? vpn::UpdateBody(typ, options) : vpn::CreateBody(typ, options, name);
    (void)body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    (void)vpn::NameQuery(name);
  } catch (const base::Abort&) {
    // Failed, or -print-defaults: the orderly ends of a command.
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  std::vector<std::string> words =
      fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  ParseAlone(words);

  const bool endpoint_from_input = (selector & 0x80) != 0 && !words.empty();
  if (endpoint_from_input) {
    setenv("CF_VPN_ENDPOINT", words.front().c_str(), 1);
    words.erase(words.begin());
  }
  const size_t pick = selector & 0x1F;
  if (pick < kCommands.size()) {
    words.insert(words.begin(), kCommands[pick]);
  } else if (words.empty()) {
    words.emplace_back("");
  }
  ParseAsCommand(words);

  if (endpoint_from_input) unsetenv("CF_VPN_ENDPOINT");
  // -v switches the trace on; the next input starts without it again.
  trace::SetLogger(std::make_unique<trace::NullLogger>());
  return 0;
}
