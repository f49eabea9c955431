#include "cli/command_line.h"

namespace cli {

std::string GetTrimmedCommand(std::string_view word) {
  std::string out;
  constexpr std::string_view kPrefix = "vpn-";
  size_t pos = 0;
  while (pos < word.size()) {
    size_t hit = word.find(kPrefix, pos);
    if (hit == std::string_view::npos) {
      out.append(word.substr(pos));
      break;
    }
    out.append(word.substr(pos, hit - pos));
    pos = hit + kPrefix.size();
  }
  return out;
}

std::vector<std::string> RewriteCommandLine(const std::vector<std::string>& command_line) {
  const std::string& cmd = command_line.at(0);
  std::vector<std::string> out;
  size_t p = cmd.find('-');
  if (p == std::string::npos) {
    out = {"vpn-show", cmd};
  } else {
    out = {"vpn-" + cmd.substr(p + 1), cmd.substr(0, p)};
  }
  out.insert(out.end(), command_line.begin() + 1, command_line.end());
  return out;
}

}  // namespace cli
