// Colour decision and the colour functions: bold ANSI sequences when colour
// output is on, the text unchanged otherwise.
#pragma once

#include <string>
#include <string_view>

namespace terminal {

using Color = unsigned;

// The variables the decision takes, as main read them ("" when unset).
struct ColorVariables {
  std::string zelcora_color{};  // ZELCORA_COLOR: "true" or "false" decide
  std::string no_color{};       // NO_COLOR: set and not empty asks for plain text
  std::string term{};           // TERM: "dumb" asks for plain text
};

// Start-up: the variables the decision takes; kept for the process.
void SetColorVariables(const ColorVariables& variables);
// Start-up: terminal test of the descriptor messages go to, colour
// choice. Call once, after SetColorVariables.
void InitColors(int messages_fd = 1);
// Re-chooses the colouring function from ColorsEnabled() and PlainTextAsked().
void InitColorSupport();
// The decision computed afresh from the variables: ZELCORA_COLOR ("true" or
// "false" decide), then NO_COLOR (set and not empty: off) and TERM=dumb
// (off), then the module state.
bool ColorsEnabled();

// Whether NO_COLOR (set and not empty) or TERM=dumb asked for text without
// any escape sequence, bold included, and colour stays off.
bool PlainTextAsked();
// That choice as made by the last InitColorSupport().
bool PlainText();

// Module state, set at start-up.
bool TerminalSupportsColors();
inline constexpr bool kOsSupportsColors = true;  // ANSI terminals outside Windows
// A caller's explicit choice: "true", "false" or "" (nothing here sets it).
void SetUserAskedForColors(std::string_view choice);

std::string ColorizeBold(std::string_view text, Color color);
std::string Decolorize(std::string_view text);

std::string HeaderColor(std::string_view text);              // 38
std::string CommandColor(std::string_view text);             // 33
std::string FailureColor(std::string_view text);             // 31
std::string SuccessColor(std::string_view text);             // 32
std::string EntityNameColor(std::string_view text);          // 36
std::string PromptColor(std::string_view text);              // 36
std::string TableContentHeaderColor(std::string_view text);  // 36
std::string WarningColor(std::string_view text);             // 35

}  // namespace terminal
