// A command-line option set with the syntax, messages and listing that the
// host's users know from its other plug-ins: -name value, -name=value,
// boolean -name, one or two dashes, parse errors returned to the caller.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/expected.h"

namespace cli {

// The value behind an option; several options may share one target.
class FlagValue {
 public:
  virtual ~FlagValue() = default;
  virtual std::string String() const = 0;
  // Stores `text`; the error's message explains a refusal.
  virtual base::Error Set(const std::string& text) = 0;
  virtual bool IsBool() const { return false; }
  // The word after the option's name in the listing ("" for booleans).
  virtual std::string TypeName() const = 0;
};

// Whether a command may run with the option's value empty (or "-1").
enum class Empty { Refused, Allowed };

struct Flag {
  std::string name;
  std::string usage;
  std::string def_value;  // text form of the default
  std::shared_ptr<FlagValue> value;
  Empty empty = Empty::Refused;
};

// Reads a boolean the way the option parser does: 1 t T TRUE true True,
// 0 f F FALSE false False. Returns false in `ok` for anything else.
bool ParseBool(std::string_view text, bool& ok);

class FlagSet {
 public:
  explicit FlagSet(std::string name);
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  const std::string& Name() const { return name_; }

  // Defines an option writing to `*target` (which must outlive the set);
  // `*target` takes the default now. Binding a second name to the same
  // target makes an alias. A name defined twice is a programming error.
  void StringVar(std::string* target, const std::string& name, const std::string& def_value,
                 const std::string& usage, Empty empty = Empty::Refused);
  void BoolVar(bool* target, const std::string& name, bool def_value, const std::string& usage);
  void Var(std::shared_ptr<FlagValue> value, const std::string& name, const std::string& usage,
           Empty empty = Empty::Refused);

  // Parses `arguments` (without the command words). On an error the error
  // line, "Usage of NAME:" and the listing go to Output() first.
  base::Error Parse(const std::vector<std::string>& arguments);
  // The words left after the options.
  const std::vector<std::string>& Args() const { return args_; }
  // True when the option was given on the command line (under this name).
  bool IsSet(const std::string& name) const { return actual_.count(name) > 0; }

  const Flag* Lookup(const std::string& name) const;
  // The listing shows `text` as the default of a defined option; the value
  // stays as it is. For a default that holds a secret.
  void ShowDefaultAs(const std::string& name, std::string text);
  // Every defined option in lexical order of names.
  std::vector<const Flag*> All() const;

  // The option listing, one entry per option in lexical order.
  void PrintDefaults() const;
  std::string Defaults() const;

  void SetOutput(std::ostream& out) { out_ = &out; }
  // What the set wrote while no output was set; the caller shows it.
  std::string TakeReport() const;
  // The set's own report unless SetOutput chose another stream.
  std::ostream& Output() const { return out_ ? *out_ : report_; }

  // The error text raised by -h / -help when those are not options.
  static constexpr std::string_view kHelpRequested = "flag: help requested";

 private:
  // Parses one option; false when the options have ended.
  base::Expected<bool> ParseOne();
  base::Error Fail(const std::string& message);
  void Usage() const;

  std::string name_;
  std::map<std::string, Flag> formal_;
  std::set<std::string> actual_;
  std::vector<std::string> args_;
  size_t next_ = 0;  // the first word of args_ not yet parsed
  std::ostream* out_;
  mutable std::ostringstream report_;
};

}  // namespace cli
