#include "vpn/command.h"

#include "cli/command_line.h"
#include "i18n/translate.h"
#include "terminal/color.h"

namespace vpn {
namespace {

using i18n::T;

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

}  // namespace

const Verb kCreate = {"POST",
                      false,
                      "Creating {{.typ}} '{{.name}}' in space {{.SpaceName}}...",
                      nullptr,
                      true,
                      "PSK",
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
                      "NEW_PSK",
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
                      nullptr,
                      200,
                      nullptr,
                      nullptr,
                      "Error: {{.Err}}\n",
                      "Err",
                      nullptr,
                      nullptr,
                      UnrecognizedResourceType};

base::Expected<Command> ResolveCommand(const std::vector<std::string>& command_line) {
  if (command_line.empty()) return base::Error::Plain(T("Error: no command given"));
  Command command;
  command.name = command_line[0];
  command.args = cli::RewriteCommandLine(command_line);
  const std::string family = cli::GetTrimmedCommand(command.args[0]);
  if (family == "show") {
    command.family = Family::Show;
  } else if (family == "create") {
    command.family = Family::Create;
    command.verb = &kCreate;
  } else if (family == "update") {
    command.family = Family::Update;
    command.verb = &kUpdate;
  } else if (family == "delete") {
    command.family = Family::Delete;
    command.verb = &kDelete;
  } else {
    return base::Error::New(T("Unexpected subcommand '{{.Cmd}}', try '{{.Help}}' to see subcommands.",
                              {{"Cmd", terminal::CommandColor(command.name)},
                               {"Help", terminal::CommandColor("zelcora vpn help")}}));
  }
  command.resource_word = command.args[1];
  if (command.family == Family::Show) {
    command.kind = KindByListWord(command.resource_word);
    command.list = command.kind != nullptr;
  }
  if (!command.kind) command.kind = KindByTypeWord(command.resource_word);
  return command;
}

}  // namespace vpn
