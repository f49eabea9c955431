// Values of a checked JSON text written out as JSON again, for programs to
// read: without recursion, with members left out and secrets masked on the
// way.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/large_buffer.h"
#include "base/secrets.h"

namespace base {

// A JSON string literal of `text`: quotes, backslashes, every control
// character (C0, DEL, C1) and every invisible character (InvisibleCharacter,
// beyond U+FFFF as a surrogate pair) escaped, so the result is safe on a
// terminal and reads back the same; text that is no UTF-8 is repaired with
// U+FFFD.
std::string JsonQuote(std::string_view text);

class JsonWriter {
 public:
  struct Options {
    // Two spaces a level; values nested deeper than kMaxIndentDepth are
    // written compact, so a hostile depth cannot square the output.
    bool indent = false;
    // Members whose decoded key this accepts are left out, at every depth;
    // asked once for a key met again (the same key, the same answer).
    std::function<bool(std::string_view key)> leave_out;
    // Every decoded string, keys too, is written with these secrets masked.
    const Secrets* masked = nullptr;
    // The text's strings and keys are known to hold none of `masked`: only
    // its numbers are looked at.
    bool strings_free_of_secrets = false;
    // The text's strings and keys are printable ASCII and hold no escape:
    // with strings_free_of_secrets, each is written as it stands in it.
    bool strings_plain = false;
  };
  static constexpr size_t kMaxIndentDepth = 64;

  // Appends to `out`, which must outlive the writer.
  JsonWriter(LargeString& out, Options options);

  // Opens an array at the top: each Value after it is one element.
  void BeginArray();
  // Goes on with an array at the top opened by another writer, after
  // elements it wrote: each Value is one more element, starting with the
  // comma that joins it to them.
  void ContinueArray();
  void EndArray();
  // The value at `pos` of `doc`, keys in their order, a repeated key once
  // (its last value, as a reader keeps it).
  void Value(const JsonText& doc, size_t pos);
  // The closing newline.
  void Finish();

 private:
  void Put(std::string_view text);
  void Newline(size_t depth);
  // With `may_hold_secret`, masked.
  void String(std::string_view decoded, bool may_hold_secret);
  // options_.leave_out(key), remembered for the keys met last.
  bool LeftOut(std::string_view key);

  LargeString& buffer_;
  Options options_;
  bool in_array_ = false;
  bool first_element_ = true;
  struct KnownKey {
    std::string key;
    bool asked = false;
    bool left_out = false;
  };
  static constexpr size_t kKnownKeys = 128;
  std::array<KnownKey, kKnownKeys> known_keys_;

  // Small frames: an answer may nest millions of levels deep.
  struct Frame {
    uint32_t next;  // the next key or element, kNone at the end
    // Objects written with their kept keys: those keys in kept[kept_begin,
    // kept_end) (none when it repeats none). Objects written as read: the
    // object's position and the output's size just after its "{".
    uint32_t kept_begin;
    uint32_t kept_end;
    uint8_t keys;  // objects written as read from their second key on: their keys so far, the last in `keys`
    bool object;
    bool empty;           // nothing written inside yet
    bool sorted = false;  // an object written with its kept keys
  };
  // The keys of the objects written as read that are open, as written
  // (position and size), each object's after its parent's.
  struct KeyAt {
    uint32_t pos;
    uint32_t size;
  };
  std::vector<Frame> open_;
  std::vector<uint32_t> kept_;
  std::vector<KeyAt> keys_;
  std::string scratch_;
};

}  // namespace base
