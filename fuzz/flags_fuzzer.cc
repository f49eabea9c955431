// Command lines: the option parser alone, then the parse of the family the
// command names, and the request record the options fill.
//
// Input: one selector byte, then words separated by NUL bytes. The selector
// picks the command name (or takes the first word as the name) and whether
// the first remaining word becomes CF_VPN_ENDPOINT.
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "cli/flags.h"
#include "cli/options.h"
#include "fuzz_util.h"
#include "terminal/ui.h"
#include "trace/trace.h"
#include "vpn/command.h"
#include "vpn/kinds.h"
#include "vpn/login_state.h"
#include "vpn/parse.h"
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
  vpn::DefineRecordOptions(set, options, vpn::RecordForm::Update);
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

// A logged-in host; nothing in it comes from the input.
class FakeLogin : public vpn::LoginState {
 public:
  base::Expected<std::string> ApiEndpoint() override {
    return std::string("https://api.eu-de.zelcora.cloud");
  }
  base::Expected<vpn::SpaceRef> CurrentSpace() override { return vpn::SpaceRef{"space-guid-1", "dev"}; }
};

// The command resolved, its family's own option set parsed as the commands
// parse it, and the request record the options fill.
void ParseAsCommand(const std::vector<std::string>& command_line) {
  static FakeLogin login;
  static std::istringstream no_input;
  static const std::unique_ptr<terminal::UI> kUi = terminal::NewUI(no_input, fuzz::NullStream());
  auto command = vpn::ResolveCommand(command_line);
  if (!command) return;  // the dispatcher refuses it before any parsing
  cli::FlagSet set(command->name);
  vpn::RecordOptions options;
  if (command->verb) vpn::DefineRecordOptions(set, options, command->verb->record);
  const int positional = command->family == vpn::Family::Show && command->list ? 0 : 1;
  cli::CommonOptions common;
  auto parsed = vpn::ParseCommand(*command, positional, set, common, vpn::ReadSettings(), login, *kUi);
  if (!parsed || parsed->output) return;
  if (parsed->positional.size() != static_cast<size_t>(positional))
    fuzz::Violation("wrong number of positional arguments");
  const std::string name = parsed->positional.empty() ? "" : parsed->positional[0];
  if (command->verb && command->kind) {
    (void)vpn::RecordBody(command->kind->members, options, command->verb->record, name);
  }
  (void)vpn::NameQuery(name);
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
