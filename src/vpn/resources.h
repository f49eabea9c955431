// The records sent to the VPN service, written from a kind's table of
// members, and the text forms of names and options that go into a request.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "vpn/record_options.h"

namespace vpn {

// How a member of a record takes the text of its option.
enum class MemberRule {
  Text,        // as given; left out when empty
  Name,        // the record's name (see RecordBody); `option` is not read
  AdminState,  // NormaliseAdminState; left out when empty
  Subnets,     // SplitSubnets, a list of strings; left out when it has none
  Nested,      // an object of the `nested` members, written even when empty
};

// One member of a record: its JSON key and where its value comes from.
struct Member {
  std::string_view key;
  Option option = Option::Name;
  MemberRule rule = MemberRule::Text;
  std::span<const Member> nested = {};
};

// Whether a record of `members` carries the pre-shared key.
bool SendsKey(std::span<const Member> members);

// Whether a record of `members` in `form` takes the text of `option`: the
// name option only names an update record.
bool TakesOption(std::span<const Member> members, Option option, RecordForm form);

// The record of `members` as compact JSON, keys in table order and every
// value a string: a create record is named by `name` (NAME), its "name"
// written even when empty; an update record by the name option, left out
// when empty. The error, for the first member in order whose text is no
// UTF-8, names where the text came from: "NAME is not valid UTF-8", "-d is
// not valid UTF-8", "CF_VPN_PSK is not valid UTF-8".
base::Expected<std::string> RecordBody(std::span<const Member> members, const RecordOptions& options,
                                       RecordForm form, std::string_view name);

// The subnets option: blanks, brackets and double quotes stripped from both
// ends, the rest cut at every ",", and each piece stripped of the blanks and
// double quotes around it; nothing left gives no list, an empty piece stays.
std::vector<std::string> SplitSubnets(std::string_view option);

// "up"/"true" -> "UP", "down"/"false" -> "DOWN", anything else unchanged.
std::string NormaliseAdminState(std::string_view option);

// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex).
std::string PercentEncode(std::string_view text);

// "?name=" and the encoded name, the query that selects one object.
std::string NameQuery(std::string_view name);

}  // namespace vpn
