// The host's command line as the command families read it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// "vpn-" + family word, the resource word, then the rest unchanged:
// "ike-create N" -> "vpn-create ike N", "ikes" -> "vpn-show ikes".
// Needs at least one element.
std::vector<std::string> RewriteCommandLine(const std::vector<std::string>& command_line);

// Every "vpn-" removed.
std::string GetTrimmedCommand(std::string_view word);

}  // namespace cli
