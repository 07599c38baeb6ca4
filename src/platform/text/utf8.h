#pragma once
// UTF-8: stepping through characters, checking and decoding. Header-only over ICU's U8_ macros,
// which need ICU's headers and not its libraries, so the log (which links no ICU) uses it too.
//
//   std::size_t i = 0;
//   char32_t c = text::NextCodePoint(s, i);   // i moves past the character
//   text::Utf8SequenceLength(s, i);           // 0: the bytes at i are not well-formed UTF-8
//   text::FirstInvalidUtf8(s);                // the offset of the first bad byte, if any
//   text::CountCodePoints(s);                 // characters, as a renderer draws them
//
// Well-formed means no overlong forms, no surrogates and nothing past U+10FFFF. A sequence that
// is not well-formed reads as one U+FFFD per maximal invalid subsequence (a lead byte and the
// continuation bytes that could still follow it, or a single byte that can start nothing), so
// every byte belongs to exactly one character and a decoder never skips or splits input.
// "Character" here means a code point; offsets are byte offsets into the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <unicode/utf8.h>

namespace vitrine::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// A byte that continues a character rather than starting one.
inline bool IsUtf8Continuation(char c) { return U8_IS_TRAIL(static_cast<unsigned char>(c)); }

// Decodes the character at s[i] (i < s.size()) and moves i past it: a well-formed sequence
// gives its code point, anything else U+FFFD (i then moves past the maximal invalid
// subsequence). `wellFormed`, when given, says which it was.
inline char32_t NextCodePoint(std::string_view s, std::size_t& i, bool* wellFormed = nullptr) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  const std::size_t length = s.size();
  UChar32 c = 0;
  U8_NEXT(bytes, i, length, c);
  if (wellFormed) *wellFormed = c >= 0;
  return c < 0 ? kReplacementCharacter : char32_t(c);
}

// Length of the well-formed sequence at s[i] (i < s.size()), or 0 when the bytes there are not
// one.
inline std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  std::size_t next = i;
  bool ok = false;
  NextCodePoint(s, next, &ok);
  return ok ? next - i : 0;
}

// The offset of the first byte that does not belong to well-formed UTF-8; nothing when the whole
// text is well-formed.
inline std::optional<std::size_t> FirstInvalidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t at = i;
    bool ok = false;
    NextCodePoint(s, i, &ok);
    if (!ok) return at;
  }
  return std::nullopt;
}

// Characters in the text, an invalid subsequence counting as the one U+FFFD it reads as.
inline std::size_t CountCodePoints(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) NextCodePoint(s, i);
  return n;
}

// The boundary after the character that starts at `at` (a boundary); the text's size at its end.
inline std::size_t NextCharacterBoundary(std::string_view s, std::size_t at) {
  if (at >= s.size()) return s.size();
  std::size_t i = at;
  NextCodePoint(s, i);
  return i;
}

// The start of the character that ends at `at` (a boundary); 0 at the start. Every byte that
// is not a continuation starts a character, so a look at the four bytes before is enough.
inline std::size_t PreviousCharacterBoundary(std::string_view s, std::size_t at) {
  if (at == 0) return 0;
  if (at > s.size()) return s.size();
  for (std::size_t start = at >= 4 ? at - 4 : 0; start + 1 < at; ++start) {
    if (IsUtf8Continuation(s[start])) continue;
    std::size_t end = start;
    NextCodePoint(s, end);
    if (end == at) return start;
  }
  return at - 1;  // a byte on its own (a stray continuation, or a character of one byte)
}

// Appends the code points of the text and the byte offset each starts at.
inline void DecodeUtf8(std::string_view s, std::vector<char32_t>& codePoints, std::vector<std::uint32_t>& offsets) {
  std::size_t i = 0;
  while (i < s.size()) {
    offsets.push_back(std::uint32_t(i));
    codePoints.push_back(NextCodePoint(s, i));
  }
}

}  // namespace vitrine::text
