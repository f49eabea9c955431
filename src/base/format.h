// printf-style formatting with the verbs %s %d %v %q and %%, in the manner
// of the Go tools this plug-in lives beside, and {{.Name}} template filling.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"

namespace base {

// One value handed to a format or a template.
class Arg {
 public:
  using Value = std::variant<std::string, std::int64_t, double, bool, Error, std::vector<std::string>>;

  Arg(std::string s) : v_(std::move(s)) {}
  Arg(std::string_view s) : v_(std::string(s)) {}
  Arg(const char* s) : v_(std::string(s)) {}
  Arg(int i) : v_(std::int64_t{i}) {}
  Arg(long i) : v_(std::int64_t{i}) {}
  Arg(long long i) : v_(std::int64_t{i}) {}
  Arg(unsigned i) : v_(std::int64_t{i}) {}
  Arg(double d) : v_(d) {}
  Arg(bool b) : v_(b) {}
  Arg(Error e) : v_(std::move(e)) {}
  Arg(std::vector<std::string> l) : v_(std::move(l)) {}

  const Value& Get() const { return v_; }
  // The default text form (%v): an error by its message, a number in
  // decimal, a text unchanged, a list in brackets separated by spaces.
  std::string Text() const;

 private:
  Value v_;
};

using Args = std::vector<Arg>;
using Values = std::map<std::string, Arg, std::less<>>;

// Formats `format`; a verb without a value gives "%!v(MISSING)", values
// without a verb are listed as "%!(EXTRA ...)".
std::string Sprintf(std::string_view format, const Args& args = {});

// A double-quoted text with quotes, backslashes and non-printable
// characters escaped by a backslash.
std::string Quote(std::string_view text);

// Shortest decimal form that reads back to the same value; exponent form
// (1e+06) from one million on and below 0.0001 in absolute value.
std::string FormatFloat(double value);

// Replaces every {{.Name}} by the text form of values[Name]; a name without
// a value gives "<no value>".
std::string FillTemplate(std::string_view tmpl, const Values& values);

}  // namespace base
