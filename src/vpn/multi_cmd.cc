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

std::pair<std::string, base::Error> MultiCmd::GetUsageForTrimmedCommand() const {
  // The catalogue reads no state of the object.
  for (const auto& command : MultiCmd().GetMetadata().commands) {
    if (command.name == state.original_cmd) return {command.usage, {}};
  }
  return {"", base::Error::New(i18n::T("Could not find usage for command '{{.Cmd}}'.",
                                       {{"Cmd", terminal::CommandColor(state.original_cmd)}}))};
}

void MultiCmd::Run(runtime::PluginContext& context, const std::vector<std::string>& command_line) {
  try {
    auto [output, outputErr] = ReadOutputForm();
    state.output = output;
    // Standard output holds the document alone; every message goes to standard error.
    if (!ui) ui = output == OutputForm::Json || outputErr ? &terminal::StdErrUI() : &terminal::StdUI();
    if (outputErr) terminal::Fail(*ui, outputErr.Message());
    cli = &context;
    if (command_line.empty()) throw base::Abort(i18n::T("Error: no command given"));
    state.original_cmd = command_line[0];
    state.args = cli::RewriteCommandLine(command_line);
    if (auto err = RunFamily(*this, cli::GetTrimmedCommand(state.args[0])))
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

std::pair<std::vector<std::string>, base::Error> MultiCmd::ParseFlagset(cli::FlagSetDescriptor& descriptor) {
  auto [endpoint, endpointErr] = GetCalculatedCfServiceEndpoint();
  auto [usage, usageErr] = GetUsageForTrimmedCommand();
  // A help word where the NAME goes asks for help, never for an object of that name.
  if (descriptor.num_expected_positional_args == 1 && state.args.size() > 2 && cli::IsHelpWord(state.args[2]) &&
      !usageErr) {
    terminal::Stdout() << cli::CommandHelp(*descriptor.flag_set, usage, endpoint, state.common);
    throw base::Abort::Quiet(0);
  }
  if (endpointErr) {
    terminal::Fail(*ui, cli::MaskUrlPassword(
                            i18n::T("Error on getting service endpoint: {{.Err}}", {{"Err", endpointErr}}),
                            EndpointOverride()));
  }
  if (usageErr) {
    return {
        {},
        base::Error::Wrap(i18n::T("Error occurred on parsing command line. Could not find usage for command "
                                  "'{{.Cmd}}': {{.Err}}\n",
                                  {{"Cmd", state.original_cmd}, {"Err", usageErr}}),
                          usageErr)};
  }

  // The option set keeps pointing at these values: they live as long as the run.
  cli::CommonOptions& common = state.common;
  auto [positional, err] = cli::ParseCommandLine(descriptor, state.args, usage, endpoint, common);
  state.debug_flag = common.debug_flag;
  state.service_endpoint = common.service_endpoint;
  state.service_endpoint_given = common.service_endpoint_given;
  state.print_defaults = common.print_defaults;
  if (err) return {{}, err};
  if (auto missing = cli::CheckArguments(*descriptor.flag_set)) terminal::Fail(*ui, missing.Message());
  if (auto bad = state.service_endpoint_given ? CheckEndpointTarget(state.service_endpoint) : base::Error()) {
    terminal::Fail(
        *ui, cli::MaskUrlPassword(i18n::T("Error on getting service endpoint: {{.Err}}", {{"Err", bad}}),
                                  state.service_endpoint));
  }

  runtime::Space space = cli->CurrentSpace();
  state.space_guid = space.guid;
  state.space_name = space.name;
  return {positional, {}};
}

std::pair<std::optional<Response>, base::Error> MultiCmd::DoRequest(
    const Action& action, const std::string& path, nlohmann::json* response,
    const nlohmann::ordered_json* data, AnswerShape shape, const std::string& obj_type) {
  Service service(
      *ui, [this] { return GetBearerToken(); }, RequestBase(), state.space_guid);
  // Decoded and shown from the body itself: a document of a large answer costs many times its size.
  auto [answer, err] = service.Call(action, path, data);
  if (err || !response || !answer) return {answer, err};
  if (state.output == OutputForm::Json) {
    // A deletion's answer is the object it removed: written only when the table would show it.
    WriteJsonAnswer(*ui, state.document, answer->body, shape, action.text == "DELETE", obj_type,
                    service.Secrets(), isatty(STDOUT_FILENO) == 1);
  } else {
    ShowAnswer(*ui, answer->body, shape, obj_type, service.Secrets());
  }
  return {answer, err};
}

base::Error MultiCmd::ShowObject() { return vpn::ShowObject(*this); }
base::Error MultiCmd::CreateObject() { return ChangeObject(*this, kCreate); }
base::Error MultiCmd::UpdateObject() { return ChangeObject(*this, kUpdate); }
base::Error MultiCmd::DeleteObject() { return ChangeObject(*this, kDelete); }

}  // namespace vpn
