// The four command families: show (list or one object) and the three
// changes (create, update, delete), which share one path parameterised by
// verb.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/error.h"
#include "cli/flags.h"

namespace vpn {

class MultiCmd;
struct Kind;
struct RecordOptions;

// What tells create, update and delete apart.
struct Verb {
  const char* method;               // "POST"
  bool name_in_query;                 // the object is named by "?name=" after the collection path
  const char* progress;             // the progress line's template
  const char* missing_name;          // the error for an empty NAME, or nullptr when none is checked
  bool asks_for_key;                  // a missing key is asked for on a terminal
  long expected_status;              // the status that means success
  std::string_view Kind::*success;  // the kind's success text, or nullptr for an empty line
  std::string_view Kind::*failure;  // the kind's failure template, or nullptr for failedTemplate
  const char* failed_template;
  const char* status_key;  // the failure's placeholder for the status
  // Adds the verb's options; nullptr for a verb without options.
  void (*define_options)(cli::FlagSet& flag_set, RecordOptions& options);
  // The request body; nullptr for a verb that sends none.
  nlohmann::ordered_json (*body)(const Kind& kind, const RecordOptions& options, const std::string& name);
  // The error for a resource word that names no kind.
  base::Error (*unknown_kind)(const std::string& word);
};

extern const Verb kCreate;
extern const Verb kUpdate;
extern const Verb kDelete;

// Runs the family named by `family` ("show", "create", "update",
// "delete"); any other word ends the run through the UI.
base::Error RunFamily(MultiCmd& cmd, std::string_view family);

base::Error ShowObject(MultiCmd& cmd);
base::Error ChangeObject(MultiCmd& cmd, const Verb& verb);

}  // namespace vpn
