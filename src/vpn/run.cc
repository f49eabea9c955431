#include "vpn/run.h"

#include <unistd.h>

#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "answer/columns.h"
#include "answer/detail.h"
#include "answer/display.h"
#include "answer/json_form.h"
#include "i18n/translate.h"
#include "vpn/command.h"
#include "vpn/commands.h"
#include "vpn/mistakes.h"
#include "vpn/output_form.h"
#include "vpn/settings.h"

namespace vpn {
namespace {

// What a failed allocation ends a run with: a failure like any other.
base::Error OutOfMemory() { return base::Error::New(i18n::T("The command ran out of memory.")); }

base::Expected<Outcome> Execute(const std::vector<std::string>& command_line, const RunContext& run) {
  auto command = ResolveCommand(command_line);
  if (!command) return command.GetError();
  return command->family == Family::Show ? RunShow(*command, run) : RunChange(*command, run);
}

// Runs a step of the run; an exception it lets out (no memory, a limit of
// a library) ends the run with its text.
template <typename Step>
base::Error Guarded(const Step& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  } catch (const std::exception& e) {
    return base::Error::Plain(e.what());
  } catch (...) {
    return base::Error::Plain("unexpected failure");
  }
}

// The answer in the run's output form: a table or the detail view through
// the UI, or the JSON form as the run's data on standard output (indented
// when that is a terminal), in pieces.
base::Error ShowAnswer(terminal::UI& ui, OutputForm form, const ShownAnswer& shown) {
  const base::Secrets& secrets = shown.reply->secrets;
  if (form == OutputForm::Json) {
    answer::WriteJsonForm(shown.checked, shown.kind->ToLayout(), shown.only_when_shown, secrets,
                          isatty(STDOUT_FILENO) == 1, [&](std::string_view piece) { ui.WriteOutput(piece); });
    return {};
  }
  const std::optional<answer::ChosenColumns>& chosen = shown.table.columns;
  const answer::Layout layout = chosen ? chosen->ToLayout() : shown.kind->ToLayout();
  if (form == OutputForm::Detail) {
    const std::span<const answer::Column> rows = chosen ? layout.columns : std::span<const answer::Column>();
    return answer::ShowDetail(ui, shown.checked, rows, secrets, shown.table.width);
  }
  if (!chosen) return answer::ShowTable(ui, shown.checked, layout, secrets, shown.table.width);
  // Which chosen columns the answer's objects have: a misspelt one is named.
  std::vector<bool> held;
  if (auto err = answer::ShowTable(ui, shown.checked, layout, secrets, shown.table.width, &held)) return err;
  WarnAbsentColumns(ui, layout, held, answer::NearestMembers(shown.checked, layout, held, secrets),
                    kColumnsVariable);
  return {};
}

// The words that close the run: the failure (FAILED and the reason, or a
// plain reason), or OK and the success text; then a command's help or the
// option listing. Returns the exit status.
int Close(terminal::UI& ui, const base::Error& err, const Outcome* outcome,
          const std::vector<std::string>& command_line) {
  if (err.IsPlain()) {
    ui.Say("%s", {err.Message()});
    SuggestNearestCommands(ui, command_line);
    return 1;
  }
  if (err) {
    ui.FailedText(err.Message());
    SuggestNearestCommands(ui, command_line);
    return 1;
  }
  if (outcome->ok) {
    ui.Ok();
    ui.Say("%s", {outcome->success});
  }
  ui.WriteOutput(outcome->output);
  return 0;
}

}  // namespace

int RunCommand(LoginState& login, const std::vector<std::string>& command_line, const Settings& settings,
               const OutputChoice& output, const base::Expected<std::string>& cf_file, terminal::UI* ui) {
  // With the JSON form standard output holds the document alone: every message goes to standard error.
  if (!ui) ui = output.MessagesOnStandardError() ? &terminal::StdErrUI() : &terminal::StdUI();
  const RunContext run{*ui, login, settings, cf_file, output.form};
  base::Error err = output.error;
  std::optional<Outcome> outcome;
  if (!err) {
    err = Guarded([&] {
      auto executed = Execute(command_line, run);
      if (!executed) return executed.GetError();
      outcome.emplace(std::move(*executed));
      return base::Error();
    });
  }
  if (!outcome) return Close(*ui, err, nullptr, command_line);
  // A table or the detail view comes before the words that close the run,
  // whatever they are; the JSON form is the run's data, written after them
  // and only when the run succeeded.
  const bool data = output.form == OutputForm::Json;
  err = outcome->failure;
  const int status = data ? Close(*ui, err, &*outcome, command_line) : 0;
  if (outcome->answer && (!data || status == 0)) {
    if (base::Error shown = Guarded([&] { return ShowAnswer(*ui, output.form, *outcome->answer); })) {
      err = shown;
      if (data) return Close(*ui, err, nullptr, command_line);
    }
  }
  return data ? status : Close(*ui, err, &*outcome, command_line);
}

}  // namespace vpn
