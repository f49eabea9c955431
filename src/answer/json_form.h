// The answer of the service written as one JSON document for programs
// (CF_VPN_OUTPUT=json): the objects whole, as the service sent them, but
// never a pre-shared key and never a secret of the run.
#pragma once

#include <functional>
#include <string_view>

#include "answer/answer.h"
#include "answer/display.h"
#include "base/secrets.h"

namespace answer {

// Writes the checked answer through `write`, in pieces (a large answer
// never waits whole in memory): for a list the elements of every list it
// holds as one array, otherwise the object. With `only_when_shown` (a
// deletion) an object the table would not show writes nothing.
void WriteJsonForm(const Answer& answer, const Layout& layout, bool only_when_shown,
                   const base::Secrets& secrets, bool indent,
                   const std::function<void(std::string_view piece)>& write);

}  // namespace answer
