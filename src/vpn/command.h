// One command line resolved once into a plain value: its family, the verb
// of a change, the kind its resource word names. Nothing below looks a kind
// up by its word again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/expected.h"
#include "vpn/kinds.h"
#include "vpn/record_options.h"
#include "vpn/settings.h"

namespace vpn {

enum class Family { Show, Create, Update, Delete };

// What tells create, update and delete apart.
struct Verb {
  const char* method;        // "POST"
  bool name_in_query;        // the object is named by "?name=" after the collection path
  const char* progress;      // the progress line's template
  const char* missing_name;  // the error for an empty NAME, or nullptr when none is checked
  bool asks_for_key;         // a missing key is asked for on a terminal
  // The variable a key may come from (settings.h), nullptr for none, and
  // its value as the run read it.
  const char* key_variable;
  std::optional<std::string> Settings::*key_setting;
  long expected_status;             // the status that means success
  std::string_view Kind::*success;  // the kind's success text, or nullptr for an empty line
  std::string_view Kind::*failure;  // the kind's failure template, or nullptr for failed_template
  const char* failed_template;
  const char* status_key;  // the failure's placeholder for the status
  // The record it sends, whose options it takes; RecordForm::None for neither.
  RecordForm record;
  // The error for a resource word that names no kind.
  base::Error (*unknown_kind)(const std::string& word);
};

extern const Verb kCreate;
extern const Verb kUpdate;
extern const Verb kDelete;

struct Command {
  std::string name;                // as the host gave it: "ike-create"
  std::vector<std::string> words;  // the rest of the line: the positional arguments, then the options
  Family family = Family::Show;
  const Verb* verb = nullptr;  // a change's verb; nullptr for show
  std::string resource_word;   // "ike", "ikes", or a word that names no kind
  const Kind* kind = nullptr;  // nullptr when the word names no kind
  bool list = false;           // the word is a kind's list word
};

// The command of a command line as the host gives it. A command line
// without a command is a plain error; an unknown family a failure.
base::Expected<Command> ResolveCommand(const std::vector<std::string>& command_line);

}  // namespace vpn
