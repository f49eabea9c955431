// Run: the command-mode entry, the one place where a run ends; and the
// façade methods that tie option parsing and the service call to the run.
#include "vpn/multi_cmd.h"

#include <unistd.h>

#include <cstdlib>
#include <ostream>

#include "cli/command_line.h"
#include "i18n/translate.h"
#include "terminal/color.h"
#include "terminal/std_streams.h"
#include "trace/trace.h"
#include "vpn/commands.h"
#include "vpn/display.h"
#include "vpn/endpoint.h"
#include "vpn/json_answer.h"
#include "vpn/service.h"

namespace vpn {
namespace {

// Ends the process: a loud abort prints its text first, where the run's
// messages go. Output that could not be written turns success into failure.
[[noreturn]] void EndRun(int status, const std::string* text, OutputForm output) {
  if (text) (output == OutputForm::Json ? terminal::Stderr() : terminal::Stdout()) << *text << "\n";
  if (std::string lost = terminal::FlushStdout(); !lost.empty()) {
    terminal::Stderr() << "vpn-plugin: " << lost << "\n";
    if (status == 0) status = 1;
  }
  terminal::Stderr().flush();
  std::exit(status);
}

}  // namespace

std::pair<std::string, base::Error> MultiCmd::getUsageForTrimmedCommand() const {
  // The catalogue reads no state of the object.
  for (const auto& command : MultiCmd().GetMetadata().Commands) {
    if (command.Name == state.originalCmd) return {command.Usage, {}};
  }
  return {"", base::Error::New(i18n::T("Could not find usage for command '{{.Cmd}}'.",
                                       {{"Cmd", terminal::CommandColor(state.originalCmd)}}))};
}

void MultiCmd::Run(runtime::PluginContext& context, const std::vector<std::string>& commandLine) {
  try {
    auto [output, outputErr] = readOutputForm();
    state.output = output;
    // Standard output holds the document alone; every message goes to standard error.
    if (!ui) ui = output == OutputForm::Json || outputErr ? &terminal::StdErrUI() : &terminal::StdUI();
    if (outputErr) terminal::Fail(*ui, outputErr.Message());
    cli = &context;
    if (commandLine.empty()) throw base::Abort(i18n::T("Error: no command given"));
    state.originalCmd = commandLine[0];
    state.args = cli::rewriteCommandLine(commandLine);
    if (auto err = runFamily(*this, cli::getTrimmedCommand(state.args[0])))
      terminal::Fail(*ui, err.Message());
    terminal::Stdout() << state.document;
  } catch (const base::Abort& abort) {
    std::string text = abort.what();
    EndRun(abort.Status(), abort.IsQuiet() ? nullptr : &text, state.output);
  } catch (const std::exception& e) {
    std::string text = e.what();
    EndRun(1, &text, state.output);
  } catch (...) {
    std::string text = "unexpected failure";
    EndRun(1, &text, state.output);
  }
  trace::CloseLogger();
}

std::pair<std::vector<std::string>, base::Error> MultiCmd::parseFlagset(cli::FlagSetDescriptor& descriptor) {
  auto [endpoint, endpointErr] = getCalculatedCFServiceEndpoint();
  auto [usage, usageErr] = getUsageForTrimmedCommand();
  // A help word where the NAME goes asks for help, never for an object of that name.
  if (descriptor.numExpectedPositionalArgs == 1 && state.args.size() > 2 && cli::isHelpWord(state.args[2]) &&
      !usageErr) {
    terminal::Stdout() << cli::commandHelp(*descriptor.flagSet, usage, endpoint, state.common);
    throw base::Abort::Quiet(0);
  }
  if (endpointErr) {
    terminal::Fail(*ui, cli::maskUrlPassword(
                            i18n::T("Error on getting service endpoint: {{.Err}}", {{"Err", endpointErr}}),
                            endpointOverride()));
  }
  if (usageErr) {
    return {
        {},
        base::Error::Wrap(i18n::T("Error occurred on parsing command line. Could not find usage for command "
                                  "'{{.Cmd}}': {{.Err}}\n",
                                  {{"Cmd", state.originalCmd}, {"Err", usageErr}}),
                          usageErr)};
  }

  // The option set keeps pointing at these values: they live as long as the run.
  cli::CommonOptions& common = state.common;
  auto [positional, err] = cli::parseCommandLine(descriptor, state.args, usage, endpoint, common);
  state.debugFlag = common.debugFlag;
  state.serviceEndpoint = common.serviceEndpoint;
  state.serviceEndpointGiven = common.serviceEndpointGiven;
  state.printDefaults = common.printDefaults;
  if (err) return {{}, err};
  if (auto missing = cli::checkArguments(*descriptor.flagSet)) terminal::Fail(*ui, missing.Message());
  if (auto bad = state.serviceEndpointGiven ? checkEndpointTarget(state.serviceEndpoint) : base::Error()) {
    terminal::Fail(
        *ui, cli::maskUrlPassword(i18n::T("Error on getting service endpoint: {{.Err}}", {{"Err", bad}}),
                                  state.serviceEndpoint));
  }

  runtime::Space space = cli->CurrentSpace();
  state.spaceGuid = space.Guid;
  state.spaceName = space.Name;
  return {positional, {}};
}

std::pair<std::optional<Response>, base::Error> MultiCmd::doRequest(
    const Action& action, const std::string& path, nlohmann::json* response,
    const nlohmann::ordered_json* data, AnswerShape shape, const std::string& objType) {
  Service service(
      *ui, [this] { return getBearerToken(); }, requestBase(), state.spaceGuid);
  // Decoded and shown from the body itself: a document of a large answer costs many times its size.
  auto [answer, err] = service.Call(action, path, data);
  if (err || !response || !answer) return {answer, err};
  if (state.output == OutputForm::Json) {
    // A deletion's answer is the object it removed: written only when the table would show it.
    writeJsonAnswer(*ui, state.document, answer->Body, shape, action.text == "DELETE", objType,
                    service.secrets(), isatty(STDOUT_FILENO) == 1);
  } else {
    showAnswer(*ui, answer->Body, shape, objType, service.secrets());
  }
  return {answer, err};
}

base::Error MultiCmd::show_object() { return showObject(*this); }
base::Error MultiCmd::create_object() { return changeObject(*this, kCreate); }
base::Error MultiCmd::update_object() { return changeObject(*this, kUpdate); }
base::Error MultiCmd::delete_object() { return changeObject(*this, kDelete); }

}  // namespace vpn
