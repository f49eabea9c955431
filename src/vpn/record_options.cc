/*
 * A single table of rows, kOptions, drives both the definition of the record options and the later
 * lookup of which ones were given. Each row defines a long name and, when it has one, an alias.
 * Both names are bound through OptionName to the same slot of RecordOptions. Setting either name
 * stores the text, the name it came under as "-name", and whether the text is valid UTF-8.
 * GivenOptions walks the same rows after parsing, so its order follows the table's order.
 */
#include "vpn/record_options.h"

#include <iterator>
#include <memory>
#include <utility>

#include "base/strings.h"
#include "cli/flags.h"
#include "cli/options.h"
#include "i18n/translate.h"

namespace vpn {
namespace {

struct OptionRow {
  Option option;
  const char* name;
  const char* alias;  // "" for none
  const char* help;
  bool translated = true;
  bool update_only = false;
};

// The row order here is both the order in which options are defined for help and the order in
// which GivenOptions reports them.
constexpr OptionRow kOptions[] = {
    // The one help text that is not translated.
    {.option = Option::AuthAlgorithm,
     .name = "auth_algorithm",
     .alias = "auth",
     .help = "sha1/sha256",
     .translated = false},
    {.option = Option::Name, .name = "name", .alias = "n", .help = "name", .update_only = true},
    {.option = Option::Description, .name = "description", .alias = "d", .help = "description"},
    {.option = Option::Encryption, .name = "encryption", .alias = "e", .help = "encryption type"},
    {.option = Option::Pfs, .name = "pfs", .alias = "p", .help = "pfs value"},
    {.option = Option::LifetimeUnits, .name = "lifetime-units", .alias = "lu", .help = "lifetime units"},
    {.option = Option::LifetimeValue, .name = "lifetime-value", .alias = "lv", .help = "lifetime value"},
    {.option = Option::Gateway, .name = "gateway", .alias = "g", .help = "gateway name"},
    {.option = Option::CustomerIp, .name = "customer_ip", .alias = "cip", .help = "customer gateway address"},
    {.option = Option::ConnectionId, .name = "connection_id", .alias = "connid", .help = "connection id"},
    {.option = Option::Space, .name = "space", .alias = "s", .help = "space: string (optional)"},
    {.option = Option::Type, .name = "type", .alias = "t", .help = "type value"},
    {.option = Option::AdminState, .name = "admin_state", .alias = "as", .help = "admin state"},
    {.option = Option::DpdAction, .name = "dpd-action", .alias = "dpdact", .help = "dpd action value"},
    {.option = Option::DpdInterval, .name = "dpd-interval", .alias = "dpdint", .help = "dpd interval value"},
    {.option = Option::DpdTimeout, .name = "dpd-timeout", .alias = "dpdtout", .help = "dpd timeout value"},
    {.option = Option::IkePolicy, .name = "iken", .alias = "ike", .help = "ike policy name"},
    {.option = Option::Initiator, .name = "initiator", .alias = "i", .help = "initiator value"},
    {.option = Option::IpsecPolicy, .name = "ipsecn", .alias = "ipsec", .help = "ipsec policy name"},
    {.option = Option::Mtu, .name = "mtu", .alias = "m", .help = "mtu value"},
    {.option = Option::PeerAddress, .name = "peer_address", .alias = "pa", .help = "peer address value"},
    {.option = Option::Subnets, .name = "subnets", .alias = "cs", .help = "list of customer subnets"},
    {.option = Option::Key, .name = "k", .alias = "", .help = "psk value"},
};
static_assert(std::size(kOptions) == kOptionCount, "one row per option");

// One name of an option: what it stores is remembered as given under it.
class OptionName : public cli::FlagValue {
 public:
  // The source is the dash plus the name actually used, so text given through the alias "d" is
  // recorded as coming from "-d".
  OptionName(RecordOptions& options, Option option, std::string name)
      : options_(options), option_(option), source_("-" + std::move(name)) {}

  // Reads the shared slot, so the long name and its alias always show the same current text.
  std::string String() const override { return options_.Text(option_); }
  // Never rejects a value: invalid UTF-8 is only recorded here and is reported later, when the
  // record is written. If both names are given, the later Set wins.
  base::Error Set(const std::string& text) override {
    options_.Set(option_, text, source_);
    return {};
  }
  std::string TypeName() const override { return "string"; }

 private:
  RecordOptions& options_;
  Option option_;
  std::string source_;
};

}  // namespace

// The enum value is the slot index, and the UTF-8 check runs before `text` is moved away.
void RecordOptions::Set(Option option, std::string text, std::string source) {
  Value& value = values_[static_cast<std::size_t>(option)];
  value.valid_utf8 = base::ValidUtf8(text);
  value.text = std::move(text);
  value.source = std::move(source);
}

void DefineRecordOptions(cli::FlagSet& flag_set, RecordOptions& options, RecordForm form) {
  // Commands that send no record, such as show and delete, get none of these options.
  if (form == RecordForm::None) return;
  for (const OptionRow& row : kOptions) {
    // Skips the name option unless the command is an update, where it renames the record.
    if (row.update_only && form != RecordForm::Update) continue;
    // Only the auth_algorithm row is untranslated, so its help is used as written.
    const std::string help = row.translated ? i18n::T(row.help) : std::string(row.help);
    flag_set.Var(std::make_shared<OptionName>(options, row.option, row.name), row.name, help,
                 cli::Empty::Allowed);
    // A row whose alias is "" gets no short name; when there is one, it takes the shorthand form
    // of the same help.
    if (*row.alias) {
      flag_set.Var(std::make_shared<OptionName>(options, row.option, row.alias), row.alias,
                   cli::ShortHandHelp(help), cli::Empty::Allowed);
    }
  }
}

// Each name is checked on its own, so an option given under both its long name and its alias
// yields two entries, one per name.
std::vector<GivenOption> GivenOptions(const cli::FlagSet& flag_set, RecordForm form) {
  std::vector<GivenOption> given;
  if (form == RecordForm::None) return given;
  for (const OptionRow& row : kOptions) {
    if (row.update_only && form != RecordForm::Update) continue;
    if (flag_set.IsSet(row.name)) given.push_back({row.option, row.name});
    if (*row.alias && flag_set.IsSet(row.alias)) given.push_back({row.option, row.alias});
  }
  return given;
}

}  // namespace vpn
