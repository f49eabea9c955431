/*
 * Turns a host command line into a Command value once. The first word is the command name, and the
 * remaining words are kept for flag parsing. The name is split into a family word and a resource
 * word. The family selects one of three static Verb tables for a change, or none for show. The
 * resource word is then matched to a kind, by list word first for show and then by type word. Each
 * Verb gathers what differs between create, update and delete, so later code can run one path for
 * all three.
 */
#include "vpn/command.h"

#include <utility>

#include "cli/command_line.h"
#include "i18n/translate.h"
#include "terminal/color.h"

namespace vpn {
namespace {

using i18n::T;

// Used by create and update for a resource word that names no kind; the message goes in as the Err
// value of a translated "Error:" template.
base::Error UnknownResourceType(const std::string& resource_word) {
  return base::Error::New(T("Error: {{.Err}}\n", {{"Err", "unknown resource type '" + resource_word + "'"}}));
}

// Used by delete: the translated message puts the word in and lists the four valid types.
base::Error UnrecognizedResourceType(const std::string& resource_word) {
  return base::Error::New(
      T("{{.ResourceType}} is not recognized. Please check your input.\nValid types are connection, ike, "
        "ipsec or gateway.\n",
        {{"ResourceType", resource_word}}));
}

}  // namespace

// Create sends POST to the collection path itself and succeeds only on 201. It may prompt for a
// missing key on a terminal, and the status fills the Err placeholder.
const Verb kCreate = {.method = "POST",
                      .name_in_query = false,
                      .progress = "Creating {{.typ}} '{{.name}}' in space {{.SpaceName}}...",
                      .missing_name = nullptr,
                      .asks_for_key = true,
                      .key_variable = kKeyVariable,
                      .key_setting = &Settings::key,
                      .expected_status = 201,
                      .success = &Kind::created,
                      .failure = &Kind::create_failed,
                      .failed_template = nullptr,
                      .status_key = "Err",
                      .record = RecordForm::Create,
                      .unknown_kind = UnknownResourceType};

// Update names the object with a name query and requires a non-empty NAME. It reads its key from
// its own new-key variable and never prompts. Success is 200, and the status fills ErrCode.
const Verb kUpdate = {.method = "PUT",
                      .name_in_query = true,
                      .progress = "Updating {{.typ}} '{{.name}}' in space {{.SpaceName}}...",
                      .missing_name = "Error: missing name",
                      .asks_for_key = false,
                      .key_variable = kNewKeyVariable,
                      .key_setting = &Settings::new_key,
                      .expected_status = 200,
                      .success = &Kind::updated,
                      .failure = &Kind::update_failed,
                      .failed_template = nullptr,
                      .status_key = "ErrCode",
                      .record = RecordForm::Update,
                      .unknown_kind = UnknownResourceType};

// Delete sends no record and no key, so its key fields are null. With no per-kind texts, its
// success is an empty line and its failure uses the generic template.
const Verb kDelete = {.method = "DELETE",
                      .name_in_query = true,
                      .progress = "Deleting {{.typ}} '{{.name}}' in space {{.SpaceName}}...",
                      .missing_name = "Error: missing ID",
                      .asks_for_key = false,
                      .key_variable = nullptr,
                      .key_setting = nullptr,
                      .expected_status = 200,
                      .success = nullptr,
                      .failure = nullptr,
                      .failed_template = "Error: {{.Err}}\n",
                      .status_key = "Err",
                      .record = RecordForm::None,
                      .unknown_kind = UnrecognizedResourceType};

// Returns a plain error for an empty line and a failure for an unknown family; in every other case
// it returns a Command, even when the resource word names no kind.
base::Expected<Command> ResolveCommand(const std::vector<std::string>& command_line) {
  if (command_line.empty()) return base::Error::Plain(T("Error: no command given"));
  Command command;
  command.name = command_line[0];
  // Every word after the name is kept in its original order for the later flag parsing.
  command.words.assign(command_line.begin() + 1, command_line.end());
  cli::CommandWords words = cli::SplitCommandName(command.name);
  if (words.family == "show") {
    command.family = Family::Show;
  } else if (words.family == "create") {
    command.family = Family::Create;
    command.verb = &kCreate;
  } else if (words.family == "update") {
    command.family = Family::Update;
    command.verb = &kUpdate;
  } else if (words.family == "delete") {
    command.family = Family::Delete;
    command.verb = &kDelete;
  } else {
    return base::Error::New(T("Unexpected subcommand '{{.Cmd}}', try '{{.Help}}' to see subcommands.",
                              {{"Cmd", terminal::CommandColor(command.name)},
                               {"Help", terminal::CommandColor("zelcora vpn help")}}));
  }
  // The resource word is moved out of `words`, which is not read after this point.
  command.resource_word = std::move(words.resource);
  if (command.family == Family::Show) {
    // Show tries the list word first. "ikes" gives the ike kind with list set, while "ike" finds
    // nothing here and falls through to the type-word lookup below with list left false.
    command.kind = KindByListWord(command.resource_word);
    command.list = command.kind != nullptr;
  }
  // Changes look up only by type word. Kind stays null when neither lookup matches, and the
  // runners report that later with their own message.
  if (!command.kind) command.kind = KindByTypeWord(command.resource_word);
  return command;
}

}  // namespace vpn
