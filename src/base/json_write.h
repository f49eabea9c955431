// Values of a checked JSON text written out as JSON again, for programs to
// read: without recursion, a chunk at a time, with members left out and
// strings rewritten on the way.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"

namespace base {

// A JSON string literal of `text`: quotes, backslashes and every control
// character (C0, DEL, C1) escaped, so the result is safe on a terminal;
// text that is no UTF-8 is repaired with U+FFFD.
std::string JsonQuote(std::string_view text);

class JsonWriter {
 public:
  struct Options {
    // Two spaces a level; values nested deeper than kMaxIndentDepth are
    // written compact, so a hostile depth cannot square the output.
    bool indent = false;
    // Members whose decoded key this accepts are left out, at every depth.
    std::function<bool(std::string_view key)> leaveOut;
    // Every decoded string, keys too, passes through this when set.
    std::function<std::string(std::string_view text)> rewrite;
  };
  static constexpr size_t kMaxIndentDepth = 64;

  JsonWriter(std::ostream& out, Options options);

  // Opens an array at the top: each Value after it is one element.
  void BeginArray();
  void EndArray();
  // The value at `pos` of `doc`, keys in their order, a repeated key once
  // (its last value, as a reader keeps it).
  void Value(const JsonText& doc, size_t pos);
  // The closing newline; writes out what is still buffered.
  void Finish();

 private:
  void put(std::string_view text);
  void newline(size_t depth);
  void string(std::string_view decoded);
  void flushIfFull();

  std::ostream& out_;
  Options options_;
  std::string buffer_;
  bool inArray_ = false;
  bool firstElement_ = true;
};

}  // namespace base
