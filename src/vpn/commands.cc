#include "vpn/commands.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "answer/answer.h"
#include "base/format.h"
#include "base/strings.h"
#include "cli/options.h"
#include "i18n/translate.h"
#include "terminal/color.h"
#include "vpn/endpoint.h"
#include "vpn/mistakes.h"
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

// One exchange with the service, its answer checked and handed back with
// the layout of its tables. The status of an answer below 400 is the
// caller's to judge.
base::Expected<ShownAnswer> Exchange(const RunContext& run, const Parsed& parsed, const ServiceRequest& call,
                                     const Kind& kind, answer::Shape shape, TableChoice table) {
  // The progress line must be out before a slow exchange, even on a pipe.
  run.ui.Flush();
  // One deadline for cf and the exchange after it, made when the first of them starts.
  const base::Deadline deadline = base::Deadline::After(parsed.time_limit);
  auto token = BearerToken(run.cf_file, {run.settings.trace, run.settings.tmp_dir}, deadline);
  if (!token) return base::Error::New(T("Error on creating request: {{.Err}}", {{"Err", token.GetError()}}));
  const http::TrustedCertificates trusted{run.settings.cert_file, run.settings.cert_dir};
  auto reply = CallService(Target{parsed.request_base, *token, parsed.space.guid, deadline, trusted}, call);
  if (!reply) return reply.GetError();
  // Read in place: a document of a large answer costs many times its size.
  auto received = std::make_unique<const ServiceReply>(std::move(*reply));
  auto checked = answer::ReadAnswer(received->Body(), shape, received->secrets);
  if (!checked) return checked.GetError();
  // A deletion's answer is the object it removed: written only when the table would show it.
  ShownAnswer shown{std::move(received), std::move(*checked), &kind, std::move(table),
                    call.method == "DELETE"};
  return shown;
}

// CF_VPN_COLUMNS and CF_VPN_WIDTH for the tables of `kind`, checked before
// anything is asked or sent; the JSON form has no table.
base::Expected<TableChoice> ReadTableLayout(const Kind* kind, const RunContext& run) {
  if (!kind || run.form == OutputForm::Json) return TableChoice{};
  return ReadTableChoice(kind->ToLayout(), kind->list_word, run.settings);
}

}  // namespace

base::Expected<Outcome> RunChange(const Command& command, const RunContext& run) {
  const Verb& verb = *command.verb;
  cli::FlagSet flag_set(command.name);
  RecordOptions options;
  DefineRecordOptions(flag_set, options, verb.record);
  cli::CommonOptions common;
  auto parsed = ParseCommand(command, 1, flag_set, common, run.settings, run.login, run.ui);
  if (!parsed) return parsed.GetError();
  if (parsed->output) return Outcome{.output = std::move(*parsed->output)};

  const std::string& resource_word = command.resource_word;
  const std::string& name = parsed->positional[0];
  if (verb.missing_name && name.empty()) return base::Error::New(T(verb.missing_name));
  // A key on the command line is seen by every user of the machine: it may
  // come from the environment or, on a terminal, from a hidden prompt. Each
  // verb has its own variable, so a key exported for creating never rekeys.
  const Kind* kind = command.kind;
  auto table = ReadTableLayout(kind, run);
  if (!table) return table.GetError();
  if (kind) WarnUnsentOptions(run.ui, flag_set, kind->members, verb.record, command.name);
  const bool sends_key = kind && verb.record != RecordForm::None && SendsKey(kind->members);
  if (verb.key_variable && sends_key && !flag_set.IsSet("k")) {
    const std::string variable = verb.key_variable;
    // Set but empty is what `$(cat file)` gives for a missing file: no key
    // to send, and no reason to send the rest without it.
    if (const std::optional<std::string>& env = run.settings.*verb.key_setting) {
      if (env->empty()) return base::Error::New(base::Sprintf("Error: %s is set but empty", {variable}));
      options.Set(Option::Key, *env, variable);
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

  auto shown = Exchange(run, *parsed, call, *kind, answer::Shape::Object, std::move(*table));
  if (!shown) return shown.GetError();
  const long status = shown->reply->status_code;
  Outcome outcome{.answer = std::move(*shown)};
  if (status == verb.expected_status) {
    outcome.ok = true;
    if (verb.success) outcome.success = T(kind->*verb.success);
    return outcome;
  }
  std::string_view failed = verb.failure ? kind->*verb.failure : verb.failed_template;
  outcome.failure = base::Error::New(T(failed, {{verb.status_key, status}}));
  return outcome;
}

base::Expected<Outcome> RunShow(const Command& command, const RunContext& run) {
  cli::FlagSet flag_set(command.name);
  cli::CommonOptions common;
  auto parsed =
      ParseCommand(command, command.list ? 0 : 1, flag_set, common, run.settings, run.login, run.ui);
  if (!parsed) return parsed.GetError();
  if (parsed->output) return Outcome{.output = std::move(*parsed->output)};

  const std::string& resource_word = command.resource_word;
  const std::string name = parsed->positional.empty() ? "" : parsed->positional[0];
  auto table = ReadTableLayout(command.kind, run);
  if (!table) return table.GetError();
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

  auto shown = Exchange(run, *parsed, call, kind, command.list ? answer::Shape::List : answer::Shape::Object,
                        std::move(*table));
  if (!shown) return shown.GetError();
  const long status = shown->reply->status_code;
  Outcome outcome{.answer = std::move(*shown)};
  if (status != 200) {
    outcome.failure = base::Error::New(T("Error on getting {{.ResourceType}}: {{.ErrCode}}\n",
                                         {{"ResourceType", resource_word}, {"ErrCode", status}}));
  }
  return outcome;
}

}  // namespace vpn
