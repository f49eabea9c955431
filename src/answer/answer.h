// A service answer checked once, before anything of it is shown: every
// decision about a body that is not what a table or a JSON document can
// show is made here, as a base::Error for the top of the run to print.
#pragma once

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "answer/json_text.h"
#include "base/expected.h"
#include "base/secrets.h"

namespace answer {

// What an answer holds: one object, or lists of objects under their keys.
enum class Shape { Object, List };

// An answer that is JSON and an object, and for a list answer, holds lists
// alone. It reads the body in place: the body must outlive it.
class Answer {
 public:
  const JsonText& Text() const { return text_; }
  Shape GetShape() const { return shape_; }
  // The position of the top object in Text().
  size_t Root() const { return text_.Root(); }
  // The body's size in bytes.
  size_t Size() const { return size_; }
  // A list answer's lists in the order the table shows them (key order, the
  // last of equal keys), without members whose name is key-like
  // (IsKeyMember); none for an object answer.
  std::span<const JsonText::Member> Lists() const { return lists_; }

 private:
  friend base::Expected<Answer> ReadAnswer(std::string_view body, Shape shape, const base::Secrets& secrets);
  Answer(JsonText text, Shape shape, size_t size) : text_(std::move(text)), shape_(shape), size_(size) {}

  JsonText text_;
  Shape shape_;
  size_t size_;
  std::vector<JsonText::Member> lists_;
};

// Checks the body: the decoder's message for a body that is no JSON (masked
// by `secrets`: it may quote a number of the body), or the depth limit; "JSON
// was not understood!" for a top value that is no object (or a body only the
// decoder reads); for a list answer, the first member that holds no list and
// is not key-like, named masked by `secrets`.
base::Expected<Answer> ReadAnswer(std::string_view body, Shape shape, const base::Secrets& secrets);

// For the views made of rows (the table, the detail view), before any row is
// read: the number of elements of a list answer's lists (0 for an object
// answer), or the error naming the first list, in the order they show, that
// holds an element which is no object, as ReadAnswer names a member that
// holds no list. The JSON form writes such elements as they are.
base::Expected<size_t> CountRows(const Answer& answer, const base::Secrets& secrets);

}  // namespace answer
