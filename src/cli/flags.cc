/*
 * Implements FlagSet. The define methods record each option in formal_ by name, with its default
 * captured as text. Parse walks the words through ParseOne, one option per call, storing values
 * through each FlagValue and noting the names given in actual_. Every parse error goes through
 * Fail, which writes the message and the listing to Output() before returning the same text.
 * Listings follow the map's lexical order of names.
 */
#include "cli/flags.h"

#include <ostream>
#include <stdexcept>

#include "base/format.h"

namespace cli {
namespace {

// Set never refuses, so an empty string passes here and only CheckArguments can reject it.
class StringValue : public FlagValue {
 public:
  explicit StringValue(std::string* target) : target_(target) {}
  std::string String() const override { return *target_; }
  base::Error Set(const std::string& text) override {
    *target_ = text;
    return {};
  }
  std::string TypeName() const override { return "string"; }

 private:
  std::string* target_;
};

// The empty TypeName puts no word after the name in the listing. IsBool lets ParseOne read a bare
// -name as true without taking the next word.
class BoolValue : public FlagValue {
 public:
  explicit BoolValue(bool* target) : target_(target) {}
  std::string String() const override { return *target_ ? "true" : "false"; }
  base::Error Set(const std::string& text) override {
    bool ok = false;
    bool v = ParseBool(text, ok);
    // On a refusal the target keeps its previous value.
    if (!ok) return base::Error::New("strconv.ParseBool: parsing " + base::Quote(text) + ": invalid syntax");
    *target_ = v;
    return {};
  }
  bool IsBool() const override { return true; }
  std::string TypeName() const override { return ""; }

 private:
  bool* target_;
};

// Defaults reading as zero are left out of the listing, so a string option defaulting to "0" shows
// no default either.
bool IsZeroDefault(const std::string& value) { return value == "false" || value.empty() || value == "0"; }

}  // namespace

// ok starts true and is cleared only when no spelling matches: "yes" gives false with ok false.
bool ParseBool(std::string_view text, bool& ok) {
  ok = true;
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True")
    return true;
  if (text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" || text == "False") {
    return false;
  }
  ok = false;
  return false;
}

FlagSet::FlagSet(std::string name) : name_(std::move(name)), out_(nullptr) {}

void FlagSet::StringVar(std::string* target, const std::string& name, const std::string& def_value,
                        const std::string& usage, Empty empty) {
  *target = def_value;
  Var(std::make_shared<StringValue>(target), name, usage, empty);
}

void FlagSet::BoolVar(bool* target, const std::string& name, bool def_value, const std::string& usage) {
  *target = def_value;
  Var(std::make_shared<BoolValue>(target), name, usage);
}

void FlagSet::Var(std::shared_ptr<FlagValue> value, const std::string& name, const std::string& usage,
                  Empty empty) {
  // Reusing a name throws; an alias needs a second name bound to the same target.
  if (formal_.count(name)) throw std::logic_error(name_ + " flag redefined: " + name);
  // The text is read now, after StringVar or BoolVar stored the default in the target, so later
  // parses do not change what the listing shows.
  std::string def = value->String();
  formal_.emplace(name, Flag{name, usage, std::move(def), std::move(value), empty});
}

const Flag* FlagSet::Lookup(const std::string& name) const {
  auto it = formal_.find(name);
  return it == formal_.end() ? nullptr : &it->second;
}

void FlagSet::ShowDefaultAs(const std::string& name, std::string text) {
  auto it = formal_.find(name);
  // A name that is not defined is ignored without a word.
  if (it != formal_.end()) it->second.def_value = std::move(text);
}

std::vector<const Flag*> FlagSet::All() const {
  std::vector<const Flag*> all;
  // Pointers into a std::map stay valid while the set lives, even when more options are added
  // later.
  for (const auto& [name, flag] : formal_) all.push_back(&flag);
  return all;
}

std::string FlagSet::Defaults() const {
  std::string out;
  for (const auto& [name, flag] : formal_) {
    std::string line = "  -" + name;
    // "  -v" is 4 characters and gets a tab. "  -pd" (5) or "  -x string" continue on the next
    // line, indented by four spaces and a tab.
    std::string type = flag.value->TypeName();
    if (!type.empty()) line += " " + type;
    // A one-letter boolean keeps its help on the same line.
    line += line.size() <= 4 ? "\t" : "\n    \t";
    line += flag.usage;
    if (!IsZeroDefault(flag.def_value)) {
      // String defaults are quoted with %q; other defaults print as they are.
      line += type == "string" ? base::Sprintf(" (default %q)", {flag.def_value})
                               : base::Sprintf(" (default %v)", {flag.def_value});
    }
    out += line + "\n";
  }
  return out;
}

void FlagSet::PrintDefaults() const { Output() << Defaults(); }

std::string FlagSet::TakeReport() const {
  std::string report = report_.str();
  // Emptying the buffer means a second call returns only what was written since the first.
  report_.str("");
  return report;
}

void FlagSet::Usage() const {
  Output() << "Usage of " << name_ << ":\n";
  PrintDefaults();
}

// The error line comes first, then "Usage of NAME:" and the listing.
base::Error FlagSet::Fail(const std::string& message) {
  Output() << message << "\n";
  Usage();
  return base::Error::New(message);
}

base::Error FlagSet::Parse(const std::vector<std::string>& arguments) {
  // A set may be parsed again: next_ and actual_ start over, but targets keep any values stored by
  // an earlier parse.
  args_ = arguments;
  next_ = 0;
  actual_.clear();
  base::Expected<bool> more = true;
  while (more && *more) more = ParseOne();
  // The words are consumed by position and dropped once: erasing one at a time is quadratic.
  args_.erase(args_.begin(), args_.begin() + static_cast<std::ptrdiff_t>(next_));
  // After the loop `more` holds either false or the first error, which is returned as it is.
  return more.GetError();
}

base::Expected<bool> FlagSet::ParseOne() {
  // Options end at a word that is not an option: "-" alone, or one without a leading dash.
  if (next_ == args_.size()) return false;
  const std::string& s = args_[next_];
  if (s.size() < 2 || s[0] != '-') return false;
  size_t dashes = 1;
  if (s[1] == '-') {
    dashes = 2;
    if (s.size() == 2) {  // "--" ends the options and is consumed
      ++next_;
      return false;
    }
  }
  std::string name = s.substr(dashes);
  // Refuses forms such as "---x" and "-=x".
  if (name.empty() || name[0] == '-' || name[0] == '=') return Fail("bad flag syntax: " + s);

  ++next_;
  bool has_value = false;
  std::string value;
  // For "-a=b=c" the name is "a" and the value "b=c".
  if (auto eq = name.find('=', 1); eq != std::string::npos) {
    value = name.substr(eq + 1);
    has_value = true;
    name.resize(eq);
  }

  auto it = formal_.find(name);
  if (it == formal_.end()) {
    // -h and -help act this way only while they are not defined. The error text is kHelpRequested,
    // so callers can tell a help request from a failure.
    if (name == "help" || name == "h") {
      Usage();
      return base::Error::New(std::string(kHelpRequested));
    }
    return Fail("flag provided but not defined: -" + name);
  }
  FlagValue& target = *it->second.value;
  // A boolean takes a value only through "=": with "-debug false" the word "false" is left over
  // and ends the options.
  if (target.IsBool()) {
    if (has_value) {
      if (auto err = target.Set(value)) {
        return Fail(base::Sprintf("invalid boolean value %q for -%s: %v", {value, name, err}));
      }
    } else if (auto err = target.Set("true")) {
      return Fail(base::Sprintf("invalid boolean flag %s: %v", {name, err}));
    }
  } else {
    // The next word is the value, even when it starts with a dash.
    if (!has_value && next_ < args_.size()) {
      value = args_[next_++];
      has_value = true;
    }
    if (!has_value) return Fail("flag needs an argument: -" + name);
    if (auto err = target.Set(value)) {
      return Fail(base::Sprintf("invalid value %q for flag -%s: %v", {value, name, err}));
    }
  }
  // Recorded under the name typed, so IsSet answers for that name only and not for its aliases.
  actual_.insert(name);
  return true;
}

}  // namespace cli
