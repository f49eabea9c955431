// The one walk over a JSON document (nlohmann::json or ordered_json):
// without recursion, so that no nesting depth can exhaust the stack.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace base {

// What the walk does once a visitor has seen a value.
enum class WalkStep {
  Into,  // goes on into the value's own values, when it has any
  Over,  // goes on after the value, without its own values
  Stop,  // ends the walk
};

// Where a value stands in its document.
struct JsonPlace {
  const std::string* name = nullptr;  // the member name; none for an element and the root
  size_t depth = 1;                   // 1 for the root, 2 for its values, ...
  bool first = true;                  // the first value of its container (the root is)
};

// Visits every value of `root` in document order, a container before its
// values: `enter(value, place)` may change the value it is given, even
// replace it, but not its container, and answers with a WalkStep;
// `leave(container, depth)` follows the last value of a container entered.
// False when a visitor stopped the walk.
template <typename Json, typename Enter, typename Leave>
bool WalkJson(Json& root, Enter&& enter, Leave&& leave) {
  using Iterator = decltype(root.begin());
  struct Frame {
    Json* node;
    Iterator next;
  };
  std::vector<Frame> open;
  auto visit = [&](Json& value, const JsonPlace& place) {
    const WalkStep step = enter(value, place);
    if (step == WalkStep::Into && value.is_structured()) open.push_back({&value, value.begin()});
    return step != WalkStep::Stop;
  };
  if (!visit(root, JsonPlace{})) return false;
  while (!open.empty()) {
    Frame& top = open.back();
    if (top.next == top.node->end()) {
      leave(*top.node, open.size());
      open.pop_back();
      continue;
    }
    const JsonPlace place{top.node->is_object() ? &top.next.key() : nullptr, open.size() + 1,
                          top.next == top.node->begin()};
    Json& child = *top.next++;
    if (!visit(child, place)) return false;  // may grow `open`; `top` is not used afterwards
  }
  return true;
}

template <typename Json, typename Enter>
bool WalkJson(Json& root, Enter&& enter) {
  return WalkJson(root, std::forward<Enter>(enter), [](Json&, size_t) {});
}

// How deep arrays and objects nest in `root`: 0 for a number, a string, ...,
// 1 for a container of such values.
template <typename Json>
size_t JsonDepth(const Json& root) {
  size_t depth = 0;
  WalkJson(root, [&](const Json& value, const JsonPlace& place) {
    if (value.is_structured()) depth = std::max(depth, place.depth);
    return WalkStep::Into;
  });
  return depth;
}

}  // namespace base
