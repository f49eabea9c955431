#include "vpn/run.h"

#include <unistd.h>

#include <exception>
#include <new>

#include "answer/json_form.h"
#include "i18n/translate.h"
#include "vpn/command.h"
#include "vpn/commands.h"
#include "vpn/output_form.h"

namespace vpn {
namespace {

// What a failed allocation ends a run with: a failure like any other.
base::Error OutOfMemory() { return base::Error::New(i18n::T("The command ran out of memory.")); }

base::Error Execute(const std::vector<std::string>& command_line, RunContext& run) {
  auto command = ResolveCommand(command_line);
  if (!command) return command.GetError();
  return command->family == Family::Show ? RunShow(*command, run) : RunChange(*command, run);
}

}  // namespace

int RunCommand(LoginState& login, const std::vector<std::string>& command_line, const OutputChoice& output,
               const base::Expected<std::string>& cf_file, terminal::UI* ui) {
  // With the JSON form standard output holds the document alone: every message goes to standard error.
  if (!ui) ui = output.MessagesOnStandardError() ? &terminal::StdErrUI() : &terminal::StdUI();
  RunContext run{*ui, login, cf_file, output.form, isatty(STDOUT_FILENO) == 1, {}, {}};
  base::Error err = output.error;
  if (!err) {
    try {
      err = Execute(command_line, run);
    } catch (const std::bad_alloc&) {
      err = OutOfMemory();
    } catch (const std::exception& e) {
      err = base::Error::Plain(e.what());
    } catch (...) {
      err = base::Error::Plain("unexpected failure");
    }
  }
  if (err.IsPlain()) {
    ui->Say("%s", {err.Message()});
    return 1;
  }
  if (err) {
    ui->FailedText(err.Message());
    return 1;
  }
  ui->WriteOutput(run.output);
  if (run.document && run.document->checked) {
    const JsonDocument& document = *run.document;
    try {
      answer::WriteJsonForm(*document.checked, document.layout, document.only_when_shown,
                            document.reply.secrets, run.indent,
                            [&](std::string_view piece) { ui->WriteOutput(piece); });
    } catch (const std::bad_alloc&) {
      ui->FailedText(OutOfMemory().Message());
      return 1;
    }
  }
  return 0;
}

}  // namespace vpn
