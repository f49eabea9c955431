// The host's command name as the command families read it.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The two words of a command name: "ike-create" names the create family of
// the resource word "ike"; a name without "-" ("ikes", "ike") is the show
// family's, the whole name its resource word.
struct CommandWords {
  std::string resource;
  std::string family;
};

// Splits `name` at its first "-". Every "vpn-" is taken out of the family
// word, as the host's plug-ins have always read it: "x-vpn-show" is a show.
CommandWords SplitCommandName(std::string_view name);

}  // namespace cli
