// A JSON text checked once and then read in place: the answer's bytes stay
// the only copy of its values, so a large answer costs little more than
// its own size. What it accepts is exactly what nlohmann::json::parse
// accepts (strict UTF-8, no comments, numbers that fit a double).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace answer {

class JsonText {
 public:
  enum class Kind { Null, False, True, Number, String, Array, Object };

  static constexpr size_t kNpos = std::string_view::npos;
  // Deeper nesting is refused: reading it costs memory by the level.
  static constexpr size_t kMaxDepth = size_t{1} << 22;

  // Checks `text`, which must outlive the object; Valid() tells the outcome.
  explicit JsonText(std::string_view text);
  // The same without keeping where each array and object ends (eight bytes
  // each, for those of 64 bytes or more): End of one then reads it through,
  // so such a text is read in order, each container once (a trace, an
  // error's body).
  JsonText(std::string_view text, bool keep_ends);

  bool Valid() const { return valid_; }
  // Not valid only because it nests deeper than kMaxDepth.
  bool TooDeep() const { return too_deep_; }
  // The position of the top value (after a byte order mark and white space).
  size_t Root() const { return root_; }

  Kind KindAt(size_t pos) const;
  // The position just after the value that starts at `pos`.
  size_t End(size_t pos) const;
  // The same, telling for a string whether it holds an escape (false for
  // any other value): a string is read once for both.
  size_t End(size_t pos, bool& escaped) const;

  // The first element of the array at `pos`, or the first key of the object
  // at `pos`; npos when it is empty.
  size_t First(size_t pos) const;
  // The element or key after the value that ends at `end`; npos at the
  // container's end.
  size_t Next(size_t end) const;
  // The position just after the container whose last element or member
  // value ends at `end` (for an empty one: whose opening bracket ends there).
  size_t EndAfterLast(size_t end) const { return SkipSpace(end) + 1; }
  // The value of the member whose key is at `key`.
  size_t ValueOf(size_t key) const;
  // The same, with the key as written (as Raw gives it) in `raw_key` and
  // whether it holds an escape: the key is read once for all three.
  size_t ValueOf(size_t key, std::string_view& raw_key, bool& escaped) const;
  // Whether the key at `key` is written exactly `raw`, which holds no
  // backslash; then ValueAfterKey finds its value without a search.
  bool KeyIs(size_t key, std::string_view raw) const {
    return text_.size() - key > raw.size() + 1 && text_.compare(key + 1, raw.size(), raw) == 0 &&
           text_[key + 1 + raw.size()] == '"';
  }
  size_t ValueAfterKey(size_t key, size_t raw_size) const {
    return SkipSpace(SkipSpace(key + raw_size + 2) + 1);
  }
  // End for the string at `pos`, telling whether it holds an escape (when
  // not, Raw is its decoded text).
  size_t StringEnd(size_t pos, bool& escaped) const;

  // The string at `pos` without its quotes, as written (escapes not decoded).
  std::string_view Raw(size_t pos) const;
  // The same for a string whose end (as End gives it) is known.
  std::string_view Raw(size_t pos, size_t end) const { return text_.substr(pos + 1, end - pos - 2); }
  // The string at `pos` decoded into `out`; a view of the text itself when
  // it holds no escape.
  std::string_view Decode(size_t pos, std::string& out) const;
  // A string as Raw gives it, decoded as Decode does.
  static std::string_view Unescape(std::string_view raw, std::string& out);
  // The number at `pos` as written.
  std::string_view Token(size_t pos) const;

  // The order of std::string on the decoded strings at `a` and `b`.
  int Compare(size_t a, size_t b) const;

  struct Member {
    uint32_t key;
    uint32_t value;
  };
  // The members of the object at `pos` as a std::map of them holds them:
  // in key order, the last of equal keys kept.
  std::vector<Member> SortedMembers(size_t pos) const;
  // The keys of the object at `pos` that a reader keeps (the last of equal
  // keys), in the order they stand, and in `members` how many it has: four
  // bytes a member at most, sorted in place, for an object of any size.
  std::vector<uint32_t> KeptKeys(size_t pos, size_t& members) const;

 private:
  bool Check();
  size_t SkipSpace(size_t pos) const;
  // End of a container that is not empty, without the index.
  size_t EndReadThrough(size_t pos) const;

  std::string_view text_;
  bool keep_ends_ = true;
  bool valid_ = false;
  bool too_deep_ = false;
  size_t root_ = 0;
  // Containers shorter than this many bytes are not kept, but read through
  // when their end is asked for: the index takes at most an eighth of the
  // text's size, whatever its shape (a list of "[0]" would take twice it).
  static constexpr size_t kReadThrough = 64;
  // Where each array and object that is not empty and not short opens and
  // closes, in the order they open.
  struct Container {
    uint32_t open;
    uint32_t close;
  };
  std::vector<Container> containers_;
};

// Whether a number token (checked) keeps a finite value once read.
bool JsonNumberFinite(std::string_view token);

}  // namespace answer
