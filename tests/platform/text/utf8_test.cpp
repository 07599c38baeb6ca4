/*
 * Checks the UTF-8 decoder against tables of good and broken bytes, then uses it as the measure
 * for the functions that validate, count and step. Broken input does not stop decoding: it yields
 * replacement characters, which count as characters and have boundaries of their own.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/text/utf8.h"

namespace vitrine::text {
namespace {

struct Utf8Case {
  const char* name;
  std::string text;
  std::vector<char32_t> codePoints;
  // The byte at which each code point starts, with no entry for the end of the text.
  std::vector<std::uint32_t> offsets;
};

TEST(Utf8, InvalidSequencesBecomeOneReplacementEach) {
  const char32_t R = kReplacementCharacter;
  // A sequence cut short gives one replacement for all its bytes so far, so E2 82 before 'z' puts
  // 'z' at offset 2. A byte that can neither start nor continue a sequence gives one by itself: 80
  // may not follow E0, so E0 80 AF gives three.
  const Utf8Case cases[] = {
      {"ascii and letters", "aßğ€\xF0\x9F\x98\x80", {'a', 0xDF, 0x11F, 0x20AC, 0x1F600}, {0, 1, 3, 5, 8}},
      {"stray continuation", "a\x80z", {'a', R, 'z'}, {0, 1, 2}},
      {"invalid lead bytes", "\xC0\xFF", {R, R}, {0, 1}},
      {"truncated three-byte", "\xE2\x82z", {R, 'z'}, {0, 2}},
      {"truncated at the end", "z\xF0\x9F\x98", {'z', R}, {0, 1}},
      {"overlong slash", "\xC0\xAF", {R, R}, {0, 1}},
      {"overlong three-byte", "\xE0\x80\xAF", {R, R, R}, {0, 1, 2}},
      {"surrogate", "\xED\xA0\x80", {R, R, R}, {0, 1, 2}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, {0, 1, 2, 3}},
      {"NUL kept", std::string("a\0b", 3), {'a', 0, 'b'}, {0, 1, 2}},
  };
  for (const Utf8Case& c : cases) {
    std::vector<char32_t> cps;
    std::vector<std::uint32_t> offsets;
    DecodeUtf8(c.text, cps, offsets);
    EXPECT_EQ(cps, c.codePoints) << c.name;
    EXPECT_EQ(offsets, c.offsets) << c.name;
  }
}

// Every check agrees with the decoder: a sequence is well-formed exactly when it decodes to one
// character that is not a replacement of bad bytes, and the bad ones are found where they start.
TEST(Utf8, ValidityLengthsAndCountsAgreeWithTheDecoder) {
  struct Case {
    const char* name;
    std::string text;
    // Empty means the whole text is well-formed, which differs from 0, a fault at the first byte.
    std::optional<std::size_t> firstInvalid;
    std::size_t characters;
  };
  const Case cases[] = {
      {"empty", "", std::nullopt, 0},
      {"letters of every length", "a\xC3\x9F\xE2\x82\xAC\xF0\x9F\x98\x80", std::nullopt, 4},
      {"a real U+FFFD is valid", "\xEF\xBF\xBD", std::nullopt, 1},
      {"stray continuation", "ab\x80", 2, 3},
      {"truncated at the end", "ok\xE2\x82", 2, 3},
      {"overlong NUL", "\xC0\x80", 0, 2},
      {"surrogate", "x\xED\xA0\x80", 1, 4},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 4},
      {"0xFF", "\xFF", 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstInvalidUtf8(c.text), c.firstInvalid) << c.name;
    EXPECT_EQ(CountCodePoints(c.text), c.characters) << c.name;
    for (std::size_t i = 0; i < c.text.size(); i = NextCharacterBoundary(c.text, i)) {
      std::size_t next = i;
      bool ok = false;
      NextCodePoint(c.text, next, &ok);
      // A bad sequence has length 0, though the decoder still moves past it. A real U+FFFD sets ok
      // and has length 3.
      EXPECT_EQ(Utf8SequenceLength(c.text, i), ok ? next - i : 0) << c.name << " at " << i;
    }
  }
}

// Stepping back and forth by characters lands on the same boundaries as decoding from the start,
// whatever bad bytes lie between them.
TEST(Utf8, BoundariesBackAndForthMatchTheDecoding) {
  for (const std::string& text : {std::string("a\xC3\x9F\xE2\x82\xAC\xF0\x9F\x98\x80z"),
                                 std::string("\x80\x80\xE2\x82\xF0\x9F\x98\xC3"), std::string("\xE2\x82\xAC\x80"),
                                 std::string("\xF0\x9F\x98\x80\xBF"), std::string("")}) {
    // Starts with 0, so empty text gives {0} in all three lists. The second text splits as 80, 80,
    // E2 82, F0 9F 98, C3, with boundaries 0, 1, 2, 4, 7, 8.
    std::vector<std::size_t> forward{0};
    for (std::size_t i = 0; i < text.size();) {
      NextCodePoint(text, i);
      forward.push_back(i);
    }
    std::vector<std::size_t> stepped{0};
    for (std::size_t i = 0; i < text.size();) stepped.push_back(i = NextCharacterBoundary(text, i));
    EXPECT_EQ(stepped, forward);
    std::vector<std::size_t> back{text.size()};
    // Going back, a continuation byte may not belong to the character before it: in E2 82 AC 80
    // the step from 4 must land on 3, not 0. Inserting at the front keeps the list ascending.
    for (std::size_t i = text.size(); i > 0;) back.insert(back.begin(), i = PreviousCharacterBoundary(text, i));
    EXPECT_EQ(back, forward) << "stepping back from the end";
  }
}

}  // namespace
}  // namespace vitrine::text
