#include "vpn/commands.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "answer/answer.h"
#include "answer/detail.h"
#include "answer/display.h"
#include "base/format.h"
#include "base/strings.h"
#include "cli/options.h"
#include "i18n/translate.h"
#include "terminal/color.h"
#include "vpn/endpoint.h"
#include "vpn/parse.h"
#include "vpn/record_options.h"
#include "vpn/resources.h"
#include "vpn/service.h"

namespace vpn {
namespace {

using i18n::T;

// A progress line ("Creating ...") with every value in the entity colour,
// shown exactly as built. The name may come from a script that took it from
// the service: its control bytes are shown escaped, as in a table cell.
void SayProgress(terminal::UI& ui, std::string_view tmpl, const std::string& resource_word,
                 const std::string& name, const std::string& space_name) {
  ui.Say("%s", {T(tmpl, {{"typ", terminal::EntityNameColor(resource_word)},
                         {"name", terminal::EntityNameColor(base::EscapeControls(name, true))},
                         {"SpaceName", terminal::EntityNameColor(space_name)}})});
}

// One exchange with the service and the display of its answer: a table
// now, or with the JSON form the document the top of the run prints last.
// The status of an answer below 400 is the caller's to judge.
base::Expected<long> Exchange(RunContext& run, const Parsed& parsed, const ServiceRequest& call,
                              const Kind& kind, answer::Shape shape, long expected_status) {
  // The progress line must be out before a slow exchange, even on a pipe.
  run.ui.Flush();
  auto token = BearerToken(run.cf_file, parsed.time_limit);
  if (!token) return base::Error::New(T("Error on creating request: {{.Err}}", {{"Err", token.GetError()}}));
  auto reply =
      CallService(Target{parsed.request_base, token->value, parsed.space.guid, token->time_left}, call);
  if (!reply) return reply.GetError();
  const long status = reply->status_code;
  if (run.form == OutputForm::Json) {
    // The answer stays with the body it reads in place until the top prints it.
    JsonDocument& document = run.document.emplace(std::move(*reply));
    auto checked = answer::ReadAnswer(document.reply.Body(), shape, document.reply.secrets);
    if (!checked) return checked.GetError();
    document.layout = kind.ToLayout();
    // A deletion's answer is the object it removed: written only when the table would show it.
    document.only_when_shown = call.method == "DELETE";
    // An answer of another status than the one asked for fails the command.
    if (status == expected_status) document.checked.emplace(std::move(*checked));
    return status;
  }
  // Read in place: a document of a large answer costs many times its size.
  auto checked = answer::ReadAnswer(reply->Body(), shape, reply->secrets);
  if (!checked) return checked.GetError();
  const std::optional<answer::ChosenColumns>& chosen = run.table.columns;
  const answer::Layout layout = chosen ? chosen->ToLayout() : kind.ToLayout();
  if (run.form == OutputForm::Detail) {
    const std::span<const answer::Column> rows = chosen ? layout.columns : std::span<const answer::Column>();
    if (auto err = answer::ShowDetail(run.ui, *checked, rows, reply->secrets, run.table.width)) return err;
    return status;
  }
  if (auto err = answer::ShowTable(run.ui, *checked, layout, reply->secrets, run.table.width)) return err;
  return status;
}

// CF_VPN_COLUMNS and CF_VPN_WIDTH for the tables of `kind`, checked before
// anything is asked or sent; the JSON form has no table.
base::Error ReadTableLayout(const Kind& kind, RunContext& run) {
  if (run.form == OutputForm::Json) return {};
  auto table = ReadTableChoice(kind.ToLayout(), kind.list_word);
  if (!table) return table.GetError();
  run.table = std::move(*table);
  return {};
}

}  // namespace

base::Error RunChange(const Command& command, RunContext& run) {
  const Verb& verb = *command.verb;
  cli::FlagSet flag_set(command.name);
  RecordOptions options;
  DefineRecordOptions(flag_set, options, verb.record);
  cli::CommonOptions common;
  auto parsed = ParseCommand(command, 1, flag_set, common, run.login, run.ui);
  if (!parsed) return parsed.GetError();
  if (parsed->output) {
    run.output = *parsed->output;
    return {};
  }

  const std::string& resource_word = command.resource_word;
  const std::string& name = parsed->positional[0];
  if (verb.missing_name && name.empty()) return base::Error::New(T(verb.missing_name));
  // A key on the command line is seen by every user of the machine: it may
  // come from the environment or, on a terminal, from a hidden prompt. Each
  // verb has its own variable, so a key exported for creating never rekeys.
  const Kind* kind = command.kind;
  if (kind) {
    if (auto err = ReadTableLayout(*kind, run)) return err;
  }
  const bool sends_key = kind && verb.record != RecordForm::None && SendsKey(kind->members);
  if (verb.key_variable && sends_key && !flag_set.IsSet("k")) {
    const std::string variable = cli::GetCfEnvVarName(verb.key_variable);
    // Set but empty is what `$(cat file)` gives for a missing file: no key
    // to send, and no reason to send the rest without it.
    if (const char* env = std::getenv(variable.c_str())) {
      if (*env == '\0') return base::Error::New(base::Sprintf("Error: %s is set but empty", {variable}));
      options.Set(Option::Key, env, variable);
    } else if (verb.asks_for_key) {
      if (auto typed = run.ui.AskForPassword(T("Pre-shared key"))) {
        if (typed->empty()) return base::Error::New("Error: no pre-shared key was given");
        options.Set(Option::Key, std::move(*typed), "the pre-shared key");
      }
    }
  }
  SayProgress(run.ui, verb.progress, resource_word, name, parsed->space.name);

  if (!kind) return verb.unknown_kind(resource_word);
  ServiceRequest call{.method = verb.method, .path = std::string(kind->collection_path)};
  if (verb.name_in_query) call.path += NameQuery(name);
  if (verb.record != RecordForm::None) {
    auto body = RecordBody(kind->members, options, verb.record, name);
    if (!body) {
      return base::Error::New(T("Error on marshalling data into JSON: {{.Err}}", {{"Err", body.GetError()}}));
    }
    call.body = std::move(*body);
    if (sends_key) call.key = options.Text(Option::Key);
  }

  auto status = Exchange(run, *parsed, call, *kind, answer::Shape::Object, verb.expected_status);
  if (!status) return status.GetError();
  if (*status == verb.expected_status) {
    run.ui.Ok();
    run.ui.Say("%s", {verb.success ? T(kind->*verb.success) : std::string()});
    return {};
  }
  std::string_view failed = verb.failure ? kind->*verb.failure : verb.failed_template;
  return base::Error::New(T(failed, {{verb.status_key, *status}}));
}

base::Error RunShow(const Command& command, RunContext& run) {
  cli::FlagSet flag_set(command.name);
  cli::CommonOptions common;
  auto parsed = ParseCommand(command, command.list ? 0 : 1, flag_set, common, run.login, run.ui);
  if (!parsed) return parsed.GetError();
  if (parsed->output) {
    run.output = *parsed->output;
    return {};
  }

  const std::string& resource_word = command.resource_word;
  const std::string name = parsed->positional.empty() ? "" : parsed->positional[0];
  if (command.kind) {
    if (auto err = ReadTableLayout(*command.kind, run)) return err;
  }
  if (!name.empty()) {
    SayProgress(run.ui, "Getting {{.typ}} '{{.name}}' in space {{.SpaceName}}...", resource_word, name,
                parsed->space.name);
  } else {
    SayProgress(run.ui, "Getting {{.typ}} in space {{.SpaceName}}...", resource_word, name,
                parsed->space.name);
  }

  if (!command.kind) {
    return base::Error::New(T("Error on getting {{.ResourceType}}.\n", {{"ResourceType", resource_word}}));
  }
  const Kind& kind = *command.kind;
  ServiceRequest call{.method = "GET", .path = std::string(kind.collection_path)};
  if (!command.list) call.path += NameQuery(name);

  auto status =
      Exchange(run, *parsed, call, kind, command.list ? answer::Shape::List : answer::Shape::Object, 200);
  if (!status) return status.GetError();
  if (*status == 200) return {};
  return base::Error::New(T("Error on getting {{.ResourceType}}: {{.ErrCode}}\n",
                            {{"ResourceType", resource_word}, {"ErrCode", *status}}));
}

}  // namespace vpn
