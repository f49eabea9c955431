// Run: the command-mode entry, the rewriting of the host's command name and
// the dispatch to the four command families.
#include <charconv>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <ostream>

#include "i18n/translate.h"
#include "terminal/color.h"
#include "terminal/std_streams.h"
#include "terminal/trace.h"
#include "terminal/ui.h"
#include "vpn/multi_cmd.h"

namespace vpn {
namespace {

// An optional sign and digits that fit an int.
bool ParseExitStatus(std::string_view text, int& status) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // Rejects empty text, a lone sign and any non-digit, so " 3" and "3x" are printed rather than
  // used as a status.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
  long long value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Digits too long for long long fail here with an error code. For example, "-7" loses its sign,
  // reads as 7 and becomes -7.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
  if (negative) value = -value;
  // "3000000000" fits long long but not int, so it is printed as text instead of becoming the exit
  // status.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
  status = static_cast<int>(value);
  return true;
}

// The end of an aborted run: an integer is the exit status, the quiet
// marker prints nothing, anything else is printed.
[[noreturn]] void EndAborted(const std::string& text) {
  int status = 0;
  if (ParseExitStatus(text, status)) {
    // Both streams are flushed by hand because std::exit does not unwind the stack.
    terminal::Stdout().flush();
    terminal::Stderr().flush();
    std::exit(status);
  }
  // Text that is neither a status nor the quiet marker goes to standard output, and the process
  // then exits with 1.
  if (text != terminal::kQuietAbortMarker) terminal::Stdout() << text << "\n";
  terminal::Stdout().flush();
  terminal::Stderr().flush();
  std::exit(1);
}

}  // namespace

// Removes every occurrence of "vpn-", not only a leading one: "vpn-create" gives "create", and
// "xvpn-vpn-y" gives "xy".
std::string getTrimmedCommand(std::string_view word) {
  std::string out;
  constexpr std::string_view kPrefix = "vpn-";
  size_t pos = 0;
  while (pos < word.size()) {
    size_t hit = word.find(kPrefix, pos);
    if (hit == std::string_view::npos) {
      out.append(word.substr(pos));
      break;
    }
    out.append(word.substr(pos, hit - pos));
    pos = hit + kPrefix.size();
  }
  return out;
}

// Splits the host's name at its first hyphen: "ike-create" becomes {"vpn-create", "ike", ...}. A
// name with no hyphen, such as "ikes", becomes {"vpn-show", "ikes"}. The remaining words follow
// unchanged.
std::vector<std::string> rewriteCommandLine(const std::vector<std::string>& commandLine) {
  const std::string& cmd = commandLine.at(0);
  std::vector<std::string> out;
  size_t p = cmd.find('-');
  if (p == std::string::npos) {
    out = {"vpn-show", cmd};
  } else {
    out = {"vpn-" + cmd.substr(p + 1), cmd.substr(0, p)};
  }
  out.insert(out.end(), commandLine.begin() + 1, commandLine.end());
  return out;
}

// Looks up the usage by the host's own name in a newly built object's metadata; if nothing
// matches, it returns an error with the name coloured.
std::pair<std::string, base::Error> MultiCmd::getUsageForTrimmedCommand() const {
  // The catalogue reads no state of the object.
  for (const auto& command : MultiCmd().GetMetadata().Commands) {
    if (command.Name == originalCmd) return {command.Usage, {}};
  }
  return {"", base::Error::New(i18n::T("Could not find usage for command '{{.Cmd}}'.",
                                       {{"Cmd", terminal::CommandColor(originalCmd)}}))};
}

// Every exception raised inside the try ends in EndAborted, which exits the process; only a run
// that returns normally reaches CloseLogger.
void MultiCmd::Run(runtime::PluginContext& context, const std::vector<std::string>& commandLine) {
  try {
    // A UI that was set beforehand is kept; otherwise the standard one is used.
    if (!ui) ui = &terminal::StdUI();
    cli = &context;
    if (commandLine.empty()) throw base::Abort(i18n::T("Error: no command given"));
    originalCmd = commandLine[0];
    // originalCmd keeps the host's name for messages and usage lookup, while args holds the
    // rewritten line that the handlers read.
    args = rewriteCommandLine(commandLine);

    const std::map<std::string, std::function<base::Error()>> table = {
        {"show", [this] { return show_object(); }},
        {"delete", [this] { return delete_object(); }},
        {"create", [this] { return create_object(); }},
        {"update", [this] { return update_object(); }},
    };
    // The family is the rewritten first word with "vpn-" removed, for example "vpn-show" becomes
    // "show".
    auto it = table.find(getTrimmedCommand(args[0]));
    if (it == table.end()) {
      terminal::StdUI().Failed(
          "%s", {i18n::T("Unexpected subcommand '{{.Cmd}}', try '{{.Help}}' to see subcommands.",
                         {{"Cmd", terminal::CommandColor(originalCmd)},
                          {"Help", terminal::CommandColor("zelcora vpn help")}})});
    }
    // Handlers return an error value instead of throwing, and a set error is reported through
    // Failed with its message.
    if (auto err = it->second()) ui->Failed("%s", {err.Message()});
  } catch (const base::Abort& abort) {
    EndAborted(abort.what());
  } catch (const std::exception& e) {
    EndAborted(e.what());
  } catch (...) {
    EndAborted("unexpected failure");
  }
  trace::CloseLogger();
}

}  // namespace vpn
