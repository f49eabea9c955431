#include "vpn/commands.h"

#include "base/format.h"
#include "base/strings.h"
#include "cli/options.h"
#include "i18n/translate.h"
#include "terminal/color.h"
#include "vpn/kinds.h"
#include "vpn/multi_cmd.h"
#include "vpn/record_options.h"
#include "vpn/resources.h"

namespace vpn {
namespace {

using i18n::T;

// A progress line ("Creating ...") with every value in the entity colour,
// shown exactly as built.
void SayProgress(terminal::UI& ui, std::string_view tmpl, const std::string& typ, const std::string& name,
                 const std::string& space_name) {
  ui.Say("%s", {T(tmpl, {{"typ", terminal::EntityNameColor(typ)},
                         {"name", terminal::EntityNameColor(name)},
                         {"SpaceName", terminal::EntityNameColor(space_name)}})});
}

// "Error: {{.Err}}\n" around `err`.
base::Error ErrorAround(const base::Error& err) {
  return base::Error::Wrap(T("Error: {{.Err}}\n", {{"Err", err}}), err);
}

base::Error UnknownResourceType(const std::string& typ) {
  return base::Error::New(T("Error: {{.Err}}\n", {{"Err", "unknown resource type '" + typ + "'"}}));
}

base::Error UnrecognizedResourceType(const std::string& typ) {
  return base::Error::New(
      T("{{.ResourceType}} is not recognized. Please check your input.\nValid types are connection, ike, "
        "ipsec or gateway.\n",
        {{"ResourceType", typ}}));
}

nlohmann::ordered_json CreateBody(const Kind& kind, const RecordOptions& options, const std::string& name) {
  return kind.create_body(options, name);
}

nlohmann::ordered_json UpdateBody(const Kind& kind, const RecordOptions& options, const std::string&) {
  return kind.update_body(options);
}

// The first text of `body` that is no valid UTF-8, named by where it came
// from: sent as it is it would be changed, so two keys could end up equal.
base::Error UnencodableValue(const nlohmann::ordered_json& body, const cli::FlagSet& flag_set,
                             const std::string& name, const std::string& key_source) {
  std::vector<const nlohmann::ordered_json*> open{&body};
  while (!open.empty()) {
    const nlohmann::ordered_json* value = open.back();
    open.pop_back();
    if (value->is_structured()) {
      // Reversed onto the stack, so the first bad text in body order is named.
      std::vector<const nlohmann::ordered_json*> children;
      for (const auto& element : *value) children.push_back(&element);
      open.insert(open.end(), children.rbegin(), children.rend());
      continue;
    }
    if (!value->is_string()) continue;
    const auto& text = value->get_ref<const std::string&>();
    if (base::ValidUtf8(text)) continue;
    std::string source = "a value";
    if (!name.empty() && text == name) {
      source = "NAME";
    } else {
      for (const cli::Flag* flag : flag_set.All()) {
        std::string given = flag->value->String();
        if (flag->name != "k" && flag_set.IsSet(flag->name) && given.find(text) != std::string::npos) {
          source = "-" + flag->name;
          break;
        }
      }
      if (source == "a value") source = key_source;
    }
    return base::Error::New(base::Sprintf("%s is not valid UTF-8", {source}));
  }
  return {};
}

}  // namespace

const Verb kCreate = {"POST",
                      false,
                      "Creating {{.typ}} '{{.name}}' in space {{.SpaceName}}...",
                      nullptr,
                      true,
                      201,
                      &Kind::created,
                      &Kind::create_failed,
                      nullptr,
                      "Err",
                      DefineCreateOptions,
                      CreateBody,
                      UnknownResourceType};

const Verb kUpdate = {"PUT",
                      true,
                      "Updating {{.typ}} '{{.name}}' in space {{.SpaceName}}...",
                      "Error: missing name",
                      false,
                      200,
                      &Kind::updated,
                      &Kind::update_failed,
                      nullptr,
                      "ErrCode",
                      DefineUpdateOptions,
                      UpdateBody,
                      UnknownResourceType};

const Verb kDelete = {"DELETE",
                      true,
                      "Deleting {{.typ}} '{{.name}}' in space {{.SpaceName}}...",
                      "Error: missing ID",
                      false,
                      200,
                      nullptr,
                      nullptr,
                      "Error: {{.Err}}\n",
                      "Err",
                      nullptr,
                      nullptr,
                      UnrecognizedResourceType};

base::Error RunFamily(MultiCmd& cmd, std::string_view family) {
  if (family == "show") return cmd.ShowObject();
  if (family == "delete") return cmd.DeleteObject();
  if (family == "create") return cmd.CreateObject();
  if (family == "update") return cmd.UpdateObject();
  terminal::Fail(*cmd.ui, T("Unexpected subcommand '{{.Cmd}}', try '{{.Help}}' to see subcommands.",
                            {{"Cmd", terminal::CommandColor(cmd.state.original_cmd)},
                             {"Help", terminal::CommandColor("zelcora vpn help")}}));
}

base::Error ChangeObject(MultiCmd& cmd, const Verb& verb) {
  const RunState& state = cmd.state;
  cli::FlagSet flag_set(state.original_cmd);
  RecordOptions options;
  if (verb.define_options) verb.define_options(flag_set, options);
  cli::FlagSetDescriptor descriptor{state.original_cmd, 1, &flag_set};
  auto [positional, parseErr] = cmd.ParseFlagset(descriptor);
  if (parseErr) return ErrorAround(parseErr);

  const std::string typ = state.args[1];
  const std::string& name = positional[0];
  if (verb.missing_name && name.empty()) return base::Error::New(T(verb.missing_name));
  // A key on the command line is seen by every user of the machine: it may
  // come from the environment or, on a terminal, from a hidden prompt.
  std::string key_source = "-k";
  const Kind* kind = KindByTypeWord(typ);
  if (verb.define_options && kind && kind->takes_key && !flag_set.IsSet("k")) {
    if (std::string env = base::Env(cli::GetCfEnvVarName("PSK").c_str()); !env.empty()) {
      options.k = env;
      key_source = cli::GetCfEnvVarName("PSK");
    } else if (verb.asks_for_key) {
      options.k = cmd.ui->AskForPassword(T("Pre-shared key"));
      key_source = "the pre-shared key";
    }
  }
  SayProgress(*cmd.ui, verb.progress, typ, name, state.space_name);

  if (!kind) return verb.unknown_kind(typ);
  std::string path(kind->collection_path);
  if (verb.name_in_query) path += NameQuery(name);
  std::optional<nlohmann::ordered_json> body;
  if (verb.body) {
    body = verb.body(*kind, options, name);
    if (auto bad = UnencodableValue(*body, flag_set, verb.name_in_query ? "" : name, key_source)) {
      terminal::Fail(*cmd.ui, T("Error on marshalling data into JSON: {{.Err}}", {{"Err", bad}}));
    }
  }

  nlohmann::json response;
  auto [answer, err] =
      cmd.DoRequest(Action{verb.method}, path, &response, body ? &*body : nullptr, AnswerShape::Object, typ);
  if (err) return err;
  long status = answer ? answer->status_code : 0;
  if (status == verb.expected_status) {
    cmd.ui->Ok();
    cmd.ui->Say("%s", {verb.success ? T(kind->*verb.success) : std::string()});
    return {};
  }
  std::string_view failed = verb.failure ? kind->*verb.failure : verb.failed_template;
  return base::Error::New(T(failed, {{verb.status_key, status}}));
}

base::Error ShowObject(MultiCmd& cmd) {
  const RunState& state = cmd.state;
  cli::FlagSet flag_set(state.original_cmd);
  const std::string typ = state.args[1];
  const Kind* list_kind = KindByListWord(typ);
  cli::FlagSetDescriptor descriptor{state.original_cmd, list_kind ? 0 : 1, &flag_set};
  auto [positional, parseErr] = cmd.ParseFlagset(descriptor);
  if (parseErr) return ErrorAround(parseErr);

  const std::string name = positional.empty() ? "" : positional[0];
  if (!name.empty()) {
    SayProgress(*cmd.ui, "Getting {{.typ}} '{{.name}}' in space {{.SpaceName}}...", typ, name,
                state.space_name);
  } else {
    SayProgress(*cmd.ui, "Getting {{.typ}} in space {{.SpaceName}}...", typ, name, state.space_name);
  }

  const Kind* kind = list_kind ? list_kind : KindByTypeWord(typ);
  if (!kind) return base::Error::New(T("Error on getting {{.ResourceType}}.\n", {{"ResourceType", typ}}));
  std::string path(kind->collection_path);
  if (!list_kind) path += NameQuery(name);

  nlohmann::json response;
  auto [answer, err] =
      cmd.DoRequest(Action{"GET"}, path, &response, nullptr,
                    list_kind ? AnswerShape::List : AnswerShape::Object, std::string(kind->type_word));
  if (err) return err;
  long status = answer ? answer->status_code : 0;
  if (status == 200) return {};
  return base::Error::New(
      T("Error on getting {{.ResourceType}}: {{.ErrCode}}\n", {{"ResourceType", typ}, {"ErrCode", status}}));
}

}  // namespace vpn
