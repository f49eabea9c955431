// What a command reads of the host's login state: the API endpoint and the
// current space, each a value or the configuration error it met.
#pragma once

#include <string>

#include "base/expected.h"

namespace vpn {

struct SpaceRef {
  std::string guid;
  std::string name;
};

class LoginState {
 public:
  virtual ~LoginState() = default;
  virtual base::Expected<std::string> ApiEndpoint() = 0;
  virtual base::Expected<SpaceRef> CurrentSpace() = 0;
};

}  // namespace vpn
