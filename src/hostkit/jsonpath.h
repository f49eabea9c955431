// Key paths such as proxy.port or servers[0].name over JSON documents: the
// addressing of the settings store, which the VPN commands never open.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"

namespace hostkit::jsonpath {

base::Error InvalidPathErr();         // "invalid path"
base::Error PathTypeNotMatchedErr();  // "path type not matched"
base::Error PathNotFoundErr();        // "path not found"

class Expression {
 public:
  virtual ~Expression() = default;
  virtual const nlohmann::json& Evaluate(const nlohmann::json& value) const = 0;
};

// "*" or "[*]": the whole list.
class SelectAll final : public Expression {
 public:
  const nlohmann::json& Evaluate(const nlohmann::json& value) const override { return value; }
};

// A key, an index, or the select-all expression.
using Token = std::variant<std::string, std::int64_t, SelectAll>;

// Splits `path` at "." into tokens; an empty path gives none.
base::Error ParsePath(std::string_view path, std::vector<Token>& tokens);

// The value at `path` (the whole document for the empty path). A key applied
// to a list looks it up in every element and lists the non-null results.
std::pair<nlohmann::json, base::Error> Get(const nlohmann::json& document, std::string_view path);

// Stores `value` at `path` in place. Lists never grow and missing
// intermediate objects are never created.
base::Error Set(nlohmann::json& document, std::string_view path, const nlohmann::json& value);

}  // namespace hostkit::jsonpath
