#include "base/scan.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace base {
namespace {

constexpr std::array<bool, 256> PlainBytes(bool json_quoted) {
  std::array<bool, 256> plain{};
  for (size_t c = 0x20; c < 0x7F; ++c) plain[c] = !(json_quoted && (c == '"' || c == '\\'));
  return plain;
}
constexpr std::array<bool, 256> kPlainAscii = PlainBytes(false), kPlainInJson = PlainBytes(true);

constexpr std::array<bool, 256> StringBytes() {
  std::array<bool, 256> plain{};
  for (size_t c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}
constexpr std::array<bool, 256> kStringBytes = StringBytes();

#if defined(__SSE2__)
constexpr size_t kBlock = 16;

__m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// The first position from `pos` on whose byte `stop` marks in its block of
// sixteen, or text.size(); a text shorter than a block, or what is left
// of one, is the plain loop's (`npos` then says where it starts).
constexpr size_t kRest = std::string_view::npos;
template <typename Stop>
size_t FirstBlockStop(std::string_view text, size_t& pos, Stop stop) {
  const size_t n = text.size();
  for (; pos + kBlock <= n; pos += kBlock) {
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stop(Load(text.data() + pos)))))
      return pos + static_cast<size_t>(__builtin_ctz(mask));
  }
  if (pos == n) return n;
  if (n < kBlock) return kRest;
  // The last sixteen bytes, the first of them looked at already.
  const size_t start = n - kBlock;
  const auto mask =
      static_cast<unsigned>(_mm_movemask_epi8(stop(Load(text.data() + start)))) >> (pos - start);
  return mask ? pos + static_cast<size_t>(__builtin_ctz(mask)) : n;
}
#endif

}  // namespace

namespace plain {

size_t PlainStringRunEnd(std::string_view text, size_t pos) {
  while (pos < text.size() && kStringBytes[static_cast<unsigned char>(text[pos])]) ++pos;
  return pos;
}

size_t QuoteOrBackslash(std::string_view text, size_t pos) {
  while (pos < text.size() && text[pos] != '"' && text[pos] != '\\') ++pos;
  return pos;
}

size_t PlainAsciiPrefix(std::string_view text, bool json_quoted) {
  const auto& plain = json_quoted ? kPlainInJson : kPlainAscii;
  size_t pos = 0;
  while (pos < text.size() && plain[static_cast<unsigned char>(text[pos])]) ++pos;
  return pos;
}

size_t FindAnyByte(std::string_view text, size_t pos, std::string_view bytes) {
  for (; pos < text.size(); ++pos) {
    for (const char byte : bytes) {
      if (text[pos] == byte) return pos;
    }
  }
  return text.size();
}

}  // namespace plain

#if defined(__SSE2__)

size_t PlainStringRunEnd(std::string_view text, size_t pos) {
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(0x20);
  const size_t found = FirstBlockStop(text, pos, [&](__m128i block) {
    // Signed: a byte from 0x80 up is below the space too.
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
                        _mm_cmplt_epi8(block, space));
  });
  return found != kRest ? found : plain::PlainStringRunEnd(text, pos);
}

size_t QuoteOrBackslash(std::string_view text, size_t pos) {
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  const size_t found = FirstBlockStop(text, pos, [&](__m128i block) {
    return _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash));
  });
  return found != kRest ? found : plain::QuoteOrBackslash(text, pos);
}

size_t PlainAsciiPrefix(std::string_view text, bool json_quoted) {
  const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
  const __m128i quote = _mm_set1_epi8(json_quoted ? '"' : 0x7F);
  const __m128i backslash = _mm_set1_epi8(json_quoted ? '\\' : 0x7F);
  size_t pos = 0;
  const size_t found = FirstBlockStop(text, pos, [&](__m128i block) {
    return _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(block, space), _mm_cmpeq_epi8(block, del)),
                        _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
  });
  return found != kRest ? found : plain::PlainAsciiPrefix(text, json_quoted);
}

size_t FindAnyByte(std::string_view text, size_t pos, std::string_view bytes) {
  constexpr size_t kMostBytes = 8;
  if (bytes.size() <= kMostBytes) {
    __m128i wanted[kMostBytes];
    for (size_t i = 0; i < bytes.size(); ++i) wanted[i] = _mm_set1_epi8(bytes[i]);
    const size_t found = FirstBlockStop(text, pos, [&](__m128i block) {
      __m128i hits = _mm_setzero_si128();
      for (size_t i = 0; i < bytes.size(); ++i) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, wanted[i]));
      return hits;
    });
    if (found != kRest) return found;
  }
  return plain::FindAnyByte(text, pos, bytes);
}

#else

size_t PlainStringRunEnd(std::string_view text, size_t pos) { return plain::PlainStringRunEnd(text, pos); }
size_t QuoteOrBackslash(std::string_view text, size_t pos) { return plain::QuoteOrBackslash(text, pos); }
size_t PlainAsciiPrefix(std::string_view text, bool json_quoted) {
  return plain::PlainAsciiPrefix(text, json_quoted);
}
size_t FindAnyByte(std::string_view text, size_t pos, std::string_view bytes) {
  return plain::FindAnyByte(text, pos, bytes);
}

#endif

}  // namespace base
