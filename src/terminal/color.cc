#include "terminal/color.h"

#include <unistd.h>

#include <string>

namespace terminal {
namespace {

// The colour state of the process, written at start-up.
struct ColorState {
  ColorVariables variables;
  bool terminal_supports_colors = false;
  std::string user_asked_for_colors;
  bool colorize = false;    // the escaping function is active
  bool plain_text = false;  // not even the bold of a table's header
};

ColorState& State() {
  static ColorState state;
  return state;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Counts the digits at text[pos...], stopping after three.
size_t Digits(std::string_view text, size_t pos) {
  size_t n = 0;
  while (pos + n < text.size() && n < 3 && IsDigit(text[pos + n])) ++n;
  return n;
}

bool IsTerminator(std::string_view text, size_t pos) {
  return pos < text.size() && (text[pos] == 'm' || text[pos] == '|' || text[pos] == 'K');
}

// Length of the colour sequence ESC [ (d{1,2}(;d{1,2})?)? [m|K] starting at
// `pos`, or 0. Matched by hand so start-up compiles no regular expression;
// the digit runs are followed by ';' or a terminator, so there is one parse.
size_t SequenceAt(std::string_view text, size_t pos) {
  if (text[pos] != '\x1B' || pos + 1 >= text.size() || text[pos + 1] != '[') return 0;
  size_t p = pos + 2;
  if (IsTerminator(text, p)) return p + 1 - pos;
  size_t n = Digits(text, p);
  if (n == 0 || n > 2) return 0;
  p += n;
  if (IsTerminator(text, p)) return p + 1 - pos;
  if (p >= text.size() || text[p] != ';') return 0;
  ++p;
  n = Digits(text, p);
  if (n == 0 || n > 2) return 0;
  p += n;
  return IsTerminator(text, p) ? p + 1 - pos : 0;
}

bool ConventionsAskForPlainText() {
  const ColorVariables& variables = State().variables;
  return !variables.no_color.empty() || variables.term == "dumb";
}

}  // namespace

void SetColorVariables(const ColorVariables& variables) { State().variables = variables; }

void InitColors(int messages_fd) {
  State().terminal_supports_colors = isatty(messages_fd) == 1;
  InitColorSupport();
}

void InitColorSupport() {
  State().colorize = ColorsEnabled();
  State().plain_text = PlainTextAsked();
}

bool ColorsEnabled() {
  const std::string& v = State().variables.zelcora_color;
  const std::string& user = State().user_asked_for_colors;
  if (v == "false") return false;
  if (user == "false" && v != "true") return false;
  if (user == "true" || v == "true") return true;
  // The conventions of other tools, when ZELCORA_COLOR leaves it open.
  if (ConventionsAskForPlainText()) return false;
  return State().terminal_supports_colors && kOsSupportsColors;
}

bool PlainTextAsked() { return ConventionsAskForPlainText() && !ColorsEnabled(); }

bool PlainText() { return State().plain_text; }

bool TerminalSupportsColors() { return State().terminal_supports_colors; }

void SetUserAskedForColors(std::string_view choice) { State().user_asked_for_colors = std::string(choice); }

std::string ColorizeBold(std::string_view text, Color color) {
  if (!State().colorize) return std::string(text);
  std::string out = "\x1B[1;" + std::to_string(color) + "m";
  out.append(text);
  out += "\x1B[0m";
  return out;
}

std::string Decolorize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;  // first byte not yet copied
  for (size_t pos = text.find('\x1B'); pos != std::string_view::npos; pos = text.find('\x1B', pos)) {
    size_t n = SequenceAt(text, pos);
    if (n == 0) {
      ++pos;
      continue;
    }
    out.append(text.substr(start, pos - start));
    pos += n;
    start = pos;
  }
  out.append(text.substr(start));
  return out;
}

std::string HeaderColor(std::string_view text) { return ColorizeBold(text, 38); }
std::string CommandColor(std::string_view text) { return ColorizeBold(text, 33); }
std::string FailureColor(std::string_view text) { return ColorizeBold(text, 31); }
std::string SuccessColor(std::string_view text) { return ColorizeBold(text, 32); }
std::string EntityNameColor(std::string_view text) { return ColorizeBold(text, 36); }
std::string PromptColor(std::string_view text) { return ColorizeBold(text, 36); }
std::string TableContentHeaderColor(std::string_view text) { return ColorizeBold(text, 36); }
std::string WarningColor(std::string_view text) { return ColorizeBold(text, 35); }

}  // namespace terminal
