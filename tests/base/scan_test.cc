#include "base/scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace base {
namespace {

// Every length across two blocks of sixteen, every place of the first byte
// that stops the run, each kind of such byte.
TEST(PlainAsciiPrefixTest, StopsAtTheFirstByteThatIsNoPlainAscii) {
  const char stoppers[] = {'\0', '\x1f', '\n', '\x7f', '\x80', '\xc3', '\xff', '"', '\\'};
  for (size_t length = 0; length <= 40; ++length) {
    for (size_t at = 0; at <= length; ++at) {
      for (char stopper : stoppers) {
        std::string text(length, 'a');
        if (at < length) text[at] = stopper;
        // A second stopper later must not matter.
        if (at + 3 < length) text[at + 3] = '\x01';
        for (bool json_quoted : {false, true}) {
          const bool stops = at < length && (stopper != '"' && stopper != '\\' ? true : json_quoted);
          const size_t plain_to = stops ? at : (at + 3 < length ? at + 3 : length);
          EXPECT_EQ(PlainAsciiPrefix(text, json_quoted), plain_to)
              << "length " << length << " at " << at << " byte " << int(static_cast<unsigned char>(stopper))
              << " json " << json_quoted;
        }
      }
    }
  }
}

// The fast forms find what a byte at a time finds, at every start, in texts
// of every length across several blocks, with the bytes each one stops at.
TEST(ScanTest, FastFormsFindWhatThePlainLoopsFind) {
  const std::string alphabet = std::string("ab \"\\\x01\x1f\x7f\x80\xc3\xff{[s", 14);
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 70, 'x');
    // Mostly plain bytes, a few others anywhere.
    for (char& c : text) {
      if (random() % 8 == 0) c = alphabet[random() % alphabet.size()];
    }
    const std::string bytes = alphabet.substr(random() % alphabet.size(), 1 + random() % 9);
    for (size_t pos = 0; pos <= text.size(); ++pos) {
      SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(text) << " at " << pos);
      EXPECT_EQ(PlainStringRunEnd(text, pos), plain::PlainStringRunEnd(text, pos));
      EXPECT_EQ(QuoteOrBackslash(text, pos), plain::QuoteOrBackslash(text, pos));
      EXPECT_EQ(FindAnyByte(text, pos, bytes), plain::FindAnyByte(text, pos, bytes));
    }
    for (bool json_quoted : {false, true}) {
      EXPECT_EQ(PlainAsciiPrefix(text, json_quoted), plain::PlainAsciiPrefix(text, json_quoted));
    }
  }
}

}  // namespace
}  // namespace base
