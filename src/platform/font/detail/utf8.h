#pragma once
// UTF-8 decoding for shaping; only the font module's own files use it.
#include <cstdint>
#include <string_view>
#include <vector>

namespace vitrine::font::detail {

inline constexpr char32_t kReplacement = 0xFFFD;

// Appends the code points of `text` and the byte offset each starts at. A sequence that is not
// UTF-8 (a stray continuation byte, a truncated or overlong sequence, a surrogate, a value past
// U+10FFFF) becomes one U+FFFD per maximal invalid subsequence, so every byte is accounted for.
inline void DecodeUtf8(std::string_view text, std::vector<char32_t>& codePoints,
                       std::vector<std::uint32_t>& offsets) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    offsets.push_back(std::uint32_t(i));
    unsigned char b = s[i];
    if (b < 0x80) {
      codePoints.push_back(b);
      ++i;
      continue;
    }
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;  // overlong
      if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;  // overlong
      if (b == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
      codePoints.push_back(kReplacement);
      ++i;
      continue;
    }
    int k = 1;
    for (; k <= need; ++k) {
      if (i + k >= n || s[i + k] < lo || s[i + k] > hi) break;
      cp = (cp << 6) | (s[i + k] & 0x3F);
      lo = 0x80, hi = 0xBF;
    }
    if (k <= need) {
      codePoints.push_back(kReplacement);
      i += k;
    } else {
      codePoints.push_back(cp);
      i += need + 1;
    }
  }
}

}  // namespace vitrine::font::detail
