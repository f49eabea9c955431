// A service answer checked once, before anything of it is shown: every
// decision about a body that is not what a table or a JSON document can
// show is made here, as a base::Error for the top of the run to print.
#pragma once

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/expected.h"
#include "base/json_text.h"
#include "base/secrets.h"
#include "vpn/kinds.h"

namespace vpn {

// An answer that is JSON and an object, and for a list answer, holds lists
// alone. It reads the body in place: the body must outlive it.
class Answer {
 public:
  const base::JsonText& Text() const { return text_; }
  AnswerShape Shape() const { return shape_; }
  // The position of the top object in Text().
  size_t Root() const { return text_.Root(); }
  // A list answer's lists in the order the table shows them (key order, the
  // last of equal keys), without members whose name is key-like
  // (base::IsKeyMember); none for an object answer.
  std::span<const base::JsonText::Member> Lists() const { return lists_; }
  // Whether a string or key of the answer may hold one of the run's
  // secrets; when not, only its numbers need a look before they are shown.
  bool StringsMayHoldSecrets() const { return strings_may_hold_secrets_; }
  // Whether every string and key is printable ASCII with no escape, so
  // that it can be shown as it stands in the body.
  bool StringsPlain() const { return strings_plain_; }
  // Every string is looked at one by one, as when it may hold a secret or
  // be other than plain: for checks that the shortcuts above show what the
  // long way shows.
  void LookAtEveryString() {
    strings_may_hold_secrets_ = true;
    strings_plain_ = false;
  }

 private:
  friend base::Expected<Answer> ReadAnswer(std::string_view body, AnswerShape shape,
                                           const base::Secrets& secrets);
  Answer(base::JsonText text, AnswerShape shape) : text_(std::move(text)), shape_(shape) {}

  base::JsonText text_;
  AnswerShape shape_;
  std::vector<base::JsonText::Member> lists_;
  bool strings_may_hold_secrets_ = true;
  bool strings_plain_ = false;
};

// Checks the body: the decoder's message for a body that is no JSON, or the
// depth limit; "JSON was not understood!" for a top value that is no object
// (or a body only the decoder reads); for a list answer, the first member
// that holds no list and is not key-like, named masked by `secrets`.
base::Expected<Answer> ReadAnswer(std::string_view body, AnswerShape shape, const base::Secrets& secrets);

}  // namespace vpn
