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
void sayProgress(terminal::UI& ui, std::string_view tmpl, const std::string& typ, const std::string& name,
                 const std::string& spaceName) {
  ui.Say("%s", {T(tmpl, {{"typ", terminal::EntityNameColor(typ)},
                         {"name", terminal::EntityNameColor(name)},
                         {"SpaceName", terminal::EntityNameColor(spaceName)}})});
}

// "Error: {{.Err}}\n" around `err`.
base::Error errorAround(const base::Error& err) {
  return base::Error::Wrap(T("Error: {{.Err}}\n", {{"Err", err}}), err);
}

base::Error unknownResourceType(const std::string& typ) {
  return base::Error::New(T("Error: {{.Err}}\n", {{"Err", "unknown resource type '" + typ + "'"}}));
}

base::Error unrecognizedResourceType(const std::string& typ) {
  return base::Error::New(
      T("{{.ResourceType}} is not recognized. Please check your input.\nValid types are connection, ike, "
        "ipsec or gateway.\n",
        {{"ResourceType", typ}}));
}

nlohmann::ordered_json createBody(const Kind& kind, const RecordOptions& options, const std::string& name) {
  return kind.createBody(options, name);
}

nlohmann::ordered_json updateBody(const Kind& kind, const RecordOptions& options, const std::string&) {
  return kind.updateBody(options);
}

// The first text of `body` that is no valid UTF-8, named by where it came
// from: sent as it is it would be changed, so two keys could end up equal.
base::Error unencodableValue(const nlohmann::ordered_json& body, const cli::FlagSet& flagSet,
                             const std::string& name, const std::string& keySource) {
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
      for (const cli::Flag* flag : flagSet.All()) {
        std::string given = flag->value->String();
        if (flag->name != "k" && flagSet.IsSet(flag->name) && given.find(text) != std::string::npos) {
          source = "-" + flag->name;
          break;
        }
      }
      if (source == "a value") source = keySource;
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
                      &Kind::createFailed,
                      nullptr,
                      "Err",
                      defineCreateOptions,
                      createBody,
                      unknownResourceType};

const Verb kUpdate = {"PUT",
                      true,
                      "Updating {{.typ}} '{{.name}}' in space {{.SpaceName}}...",
                      "Error: missing name",
                      false,
                      200,
                      &Kind::updated,
                      &Kind::updateFailed,
                      nullptr,
                      "ErrCode",
                      defineUpdateOptions,
                      updateBody,
                      unknownResourceType};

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
                      unrecognizedResourceType};

base::Error runFamily(MultiCmd& cmd, std::string_view family) {
  if (family == "show") return cmd.show_object();
  if (family == "delete") return cmd.delete_object();
  if (family == "create") return cmd.create_object();
  if (family == "update") return cmd.update_object();
  terminal::Fail(*cmd.ui, T("Unexpected subcommand '{{.Cmd}}', try '{{.Help}}' to see subcommands.",
                            {{"Cmd", terminal::CommandColor(cmd.state.originalCmd)},
                             {"Help", terminal::CommandColor("zelcora vpn help")}}));
}

base::Error changeObject(MultiCmd& cmd, const Verb& verb) {
  const RunState& state = cmd.state;
  cli::FlagSet flagSet(state.originalCmd);
  RecordOptions options;
  if (verb.defineOptions) verb.defineOptions(flagSet, options);
  cli::FlagSetDescriptor descriptor{state.originalCmd, 1, &flagSet};
  auto [positional, parseErr] = cmd.parseFlagset(descriptor);
  if (parseErr) return errorAround(parseErr);

  const std::string typ = state.args[1];
  const std::string& name = positional[0];
  if (verb.missingName && name.empty()) return base::Error::New(T(verb.missingName));
  // A key on the command line is seen by every user of the machine: it may
  // come from the environment or, on a terminal, from a hidden prompt.
  std::string keySource = "-k";
  const Kind* kind = kindByTypeWord(typ);
  if (verb.defineOptions && kind && kind->takesKey && !flagSet.IsSet("k")) {
    if (std::string env = base::Env(cli::getCfEnvVarName("PSK").c_str()); !env.empty()) {
      options.k = env;
      keySource = cli::getCfEnvVarName("PSK");
    } else if (verb.asksForKey) {
      options.k = cmd.ui->AskForPassword(T("Pre-shared key"));
      keySource = "the pre-shared key";
    }
  }
  sayProgress(*cmd.ui, verb.progress, typ, name, state.spaceName);

  if (!kind) return verb.unknownKind(typ);
  std::string path(kind->collectionPath);
  if (verb.nameInQuery) path += nameQuery(name);
  std::optional<nlohmann::ordered_json> body;
  if (verb.body) {
    body = verb.body(*kind, options, name);
    if (auto bad = unencodableValue(*body, flagSet, verb.nameInQuery ? "" : name, keySource)) {
      terminal::Fail(*cmd.ui, T("Error on marshalling data into JSON: {{.Err}}", {{"Err", bad}}));
    }
  }

  nlohmann::json response;
  auto [answer, err] =
      cmd.doRequest(Action{verb.method}, path, &response, body ? &*body : nullptr, AnswerShape::Object, typ);
  if (err) return err;
  long status = answer ? answer->StatusCode : 0;
  if (status == verb.expectedStatus) {
    cmd.ui->Ok();
    cmd.ui->Say("%s", {verb.success ? T(kind->*verb.success) : std::string()});
    return {};
  }
  std::string_view failed = verb.failure ? kind->*verb.failure : verb.failedTemplate;
  return base::Error::New(T(failed, {{verb.statusKey, status}}));
}

base::Error showObject(MultiCmd& cmd) {
  const RunState& state = cmd.state;
  cli::FlagSet flagSet(state.originalCmd);
  const std::string typ = state.args[1];
  const Kind* listKind = kindByListWord(typ);
  cli::FlagSetDescriptor descriptor{state.originalCmd, listKind ? 0 : 1, &flagSet};
  auto [positional, parseErr] = cmd.parseFlagset(descriptor);
  if (parseErr) return errorAround(parseErr);

  const std::string name = positional.empty() ? "" : positional[0];
  if (!name.empty()) {
    sayProgress(*cmd.ui, "Getting {{.typ}} '{{.name}}' in space {{.SpaceName}}...", typ, name,
                state.spaceName);
  } else {
    sayProgress(*cmd.ui, "Getting {{.typ}} in space {{.SpaceName}}...", typ, name, state.spaceName);
  }

  const Kind* kind = listKind ? listKind : kindByTypeWord(typ);
  if (!kind) return base::Error::New(T("Error on getting {{.ResourceType}}.\n", {{"ResourceType", typ}}));
  std::string path(kind->collectionPath);
  if (!listKind) path += nameQuery(name);

  nlohmann::json response;
  auto [answer, err] =
      cmd.doRequest(Action{"GET"}, path, &response, nullptr,
                    listKind ? AnswerShape::List : AnswerShape::Object, std::string(kind->typeWord));
  if (err) return err;
  long status = answer ? answer->StatusCode : 0;
  if (status == 200) return {};
  return base::Error::New(
      T("Error on getting {{.ResourceType}}: {{.ErrCode}}\n", {{"ResourceType", typ}, {"ErrCode", status}}));
}

}  // namespace vpn
