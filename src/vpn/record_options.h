// The options of the create and update commands, whose texts fill the
// records sent to the service.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {
class FlagSet;
}

namespace vpn {

// One text each; a long option and its alias write the same one.
enum class Option : std::uint8_t {
  AuthAlgorithm,
  Name,  // update only: the new name
  Description,
  Encryption,
  Pfs,
  LifetimeUnits,
  LifetimeValue,
  Gateway,
  CustomerIp,
  ConnectionId,
  Space,
  Type,
  AdminState,
  DpdAction,
  DpdInterval,
  DpdTimeout,
  IkePolicy,
  Initiator,
  IpsecPolicy,
  Mtu,
  PeerAddress,
  Subnets,
  Key,  // the pre-shared key
};
inline constexpr std::size_t kOptionCount = static_cast<std::size_t>(Option::Key) + 1;

// The texts of the options as given, each with where it came from. Every
// one of them may stay empty: only what is given is sent.
class RecordOptions {
 public:
  const std::string& Text(Option option) const { return At(option).text; }
  // How an error names where the text came from: "-d", "CF_VPN_PSK".
  const std::string& Source(Option option) const { return At(option).source; }
  // Checked as the text is given: text changed on its way into a record
  // would send a value the user never gave.
  bool ValidUtf8(Option option) const { return At(option).valid_utf8; }

  void Set(Option option, std::string text, std::string source);

 private:
  struct Value {
    std::string text;
    std::string source;
    bool valid_utf8 = true;
  };
  const Value& At(Option option) const { return values_[static_cast<std::size_t>(option)]; }

  std::array<Value, kOptionCount> values_;
};

// The record a command sends: none (show, delete), a create record named by
// NAME, or an update record, renamed by the name option when it is given.
enum class RecordForm { None, Create, Update };

// Defines the options of the commands that send a record of `form`: those
// of create, and for update name/n too. They are bound to `options`, which
// must outlive the set.
void DefineRecordOptions(cli::FlagSet& flag_set, RecordOptions& options, RecordForm form);

// An option given on the command line, by the name it was given under ("d").
struct GivenOption {
  Option option;
  std::string name;
};

// The options of `form` that `flag_set` (defined by DefineRecordOptions) was
// given, each name once, in the order of the listing's definitions.
std::vector<GivenOption> GivenOptions(const cli::FlagSet& flag_set, RecordForm form);

}  // namespace vpn
