// A body as the trace or an error message shows it: the values of the
// members that hold a key (IsKeyMember) and the secrets of the run masked.
// The body is read in place and passed on in pieces, so that showing it
// costs little more than its own size, whatever its shape.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/secrets.h"

namespace answer {

// Writes `body` as shown through `write`, in pieces. A JSON text stays as it
// is when no member holds a key, else it is written compact, the value of
// every such member (at any depth, however often) the mask. In either form
// each string and key is masked on its own with `secrets`, and a number or
// literal that holds a secret, or a number with a numeric secret's value,
// becomes the mask as a string. Any other text keeps its form, except that
// the value after every key-like member name is masked, so that broken JSON
// leaks no key either; then its secrets (and numbers standing as JSON values
// with a numeric secret's value) are masked.
void WriteMaskedBody(std::string_view body, const base::Secrets& secrets,
                     const std::function<void(std::string_view piece)>& write);

// The same, whole.
std::string MaskedBody(std::string_view body, const base::Secrets& secrets);

}  // namespace answer
