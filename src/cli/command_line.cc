#include "cli/command_line.h"

namespace cli {
namespace {

// `word` without any "vpn-", each occurrence taken out once, left to right.
std::string WithoutVpnDash(std::string_view word) {
  constexpr std::string_view kPrefix = "vpn-";
  std::string out;
  for (size_t pos = 0; pos < word.size();) {
    const size_t hit = word.find(kPrefix, pos);
    if (hit == std::string_view::npos) {
      out.append(word.substr(pos));
      break;
    }
    out.append(word.substr(pos, hit - pos));
    pos = hit + kPrefix.size();
  }
  return out;
}

}  // namespace

CommandWords SplitCommandName(std::string_view name) {
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos) return {std::string(name), "show"};
  return {std::string(name.substr(0, dash)), WithoutVpnDash(name.substr(dash + 1))};
}

}  // namespace cli
