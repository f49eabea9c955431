// Values of a checked JSON text written out as JSON again, for programs to
// read: without recursion, with members left out and secrets masked on the
// way, passed on in pieces so that no document waits whole in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "answer/json_text.h"
#include "base/secrets.h"

namespace answer {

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
    // Members whose decoded key this accepts are left out, at every depth.
    std::function<bool(std::string_view key)> leave_out;
    // Every decoded string, keys too, is written with these secrets masked,
    // and every number whose value is a secret's becomes the mask.
    const base::Secrets* masked = nullptr;
  };
  static constexpr size_t kMaxIndentDepth = 64;
  // About the most text held before it is passed on.
  static constexpr size_t kPiece = size_t{1} << 20;

  using Sink = std::function<void(std::string_view piece)>;
  // Passes the text on to `write` in pieces of about kPiece bytes, the last
  // at Finish.
  JsonWriter(Options options, Sink write);

  // Opens an array at the top: each Value after it is one element.
  void BeginArray();
  void EndArray();
  // The value at `pos` of `doc`, keys in their order, a repeated key once
  // (its last value, as a reader keeps it).
  void Value(const JsonText& doc, size_t pos);
  // The closing newline; passes on what is left.
  void Finish();

 private:
  void Put(std::string_view text) { buffer_.append(text); }
  void Newline(size_t depth);
  void String(std::string_view decoded);
  void PassOnWhenFull();

  // The keys of a list's objects repeat: each is decided and quoted once
  // (about a tenth of the time of a list's document).
  struct KnownKey {
    bool known = false;
    std::string raw;  // as written, without a backslash
    bool left_out = false;
    std::string written;  // quoted and masked
  };
  static constexpr size_t kKnownKeys = 64;
  const KnownKey& Known(std::string_view raw);
  std::array<KnownKey, kKnownKeys> known_keys_;

  Options options_;
  Sink write_;
  std::string buffer_;
  bool in_array_ = false;
  bool first_element_ = true;

  // A member of a small object, read once when the object opens: its keys
  // are compared then, and its values are not searched for again (the JSON
  // form of a 43 MB list takes about 9 % less time).
  struct Read {
    uint32_t key;
    uint32_t value;
    uint32_t end;  // of the value
    std::string_view raw_key;
    bool key_escaped;
    bool value_escaped;  // a string value holds an escape
    bool kept;           // not followed by a key equal to it
  };
  // Objects of at most this many members, nested less deep than
  // kReadDepth, are read into read_.
  static constexpr size_t kReadMembers = 32;
  static constexpr size_t kReadDepth = 64;
  // Reads the members of the object at `pos` into read_; false (and
  // nothing read) when it has more than kReadMembers.
  bool ReadMembers(const JsonText& doc, size_t pos);

  // Small frames: an answer may nest millions of levels deep.
  struct Frame {
    // The next key or element, kNone at the end; for an object read whole,
    // its next member in read_.
    uint32_t next;
    // An object read whole: its members in read_[kept_begin, kept_end);
    // another object that repeats a key: its kept keys in kept_[kept_begin, kept_end).
    uint32_t kept_begin;
    uint32_t kept_end;
    bool object;
    bool empty;  // nothing written inside yet
    bool read;   // an object read whole
  };
  std::vector<Frame> open_;
  std::vector<uint32_t> kept_;
  std::vector<Read> read_;
  std::vector<std::string_view> keys_;  // the raw keys of the object being opened
  std::string scratch_;
};

}  // namespace answer
