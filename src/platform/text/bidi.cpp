/*
 * Resolves text direction with ICU in two steps. BidiLevels re-encodes a paragraph as UTF-16, has
 * ICU give each code unit a level, then picks one level per code point; VisualOrder needs only
 * levels, so it can run on each line separately. An empty result from BidiLevels means left to
 * right, and an ICU failure gives the same.
 */
#include "platform/text/bidi.h"

#include <unicode/ubidi.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

namespace vitrine::text {

namespace {

// Below U+0590 no character is right to left or a direction control.
bool MayNeedBidi(const std::vector<char32_t>& codePoints) {
  return std::any_of(codePoints.begin(), codePoints.end(), [](char32_t c) { return c >= 0x0590; });
}

struct BidiDeleter {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};

}  // namespace

std::vector<std::uint8_t> BidiLevels(const std::vector<char32_t>& codePoints) {
  if (!MayNeedBidi(codePoints)) return {};
  // UTF-16 for ICU; the text is valid Unicode (the decoder replaced what was not).
  std::vector<UChar> units;
  units.reserve(codePoints.size());
  for (char32_t c : codePoints) {
    // Each replaced value takes one unit, which the walk over unitLevels below relies on.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      units.push_back(UChar(U16_LEAD(c)));
      units.push_back(UChar(U16_TRAIL(c)));
    } else {
      units.push_back(UChar(c));
    }
  }
  // ICU takes lengths as int32_t.
  if (units.size() > std::size_t(INT32_MAX)) return {};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiDeleter> bidi(ubidi_openSized(int32_t(units.size()), 0, &status));
  if (U_FAILURE(status)) return {};
  ubidi_setPara(bidi.get(), units.data(), int32_t(units.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
  if (U_FAILURE(status) || ubidi_getDirection(bidi.get()) == UBIDI_LTR) return {};
  const UBiDiLevel* unitLevels = ubidi_getLevels(bidi.get(), &status);
  if (U_FAILURE(status) || !unitLevels) return {};
  std::vector<std::uint8_t> levels;
  levels.reserve(codePoints.size());
  std::size_t u = 0;
  // Steps through the units as they were written: U+1F600 then U+05D0 fill three units, so levels
  // are read at 0 and 2.
  for (char32_t c : codePoints) {
    levels.push_back(unitLevels[u]);
    u += (c >= 0x10000 && c <= 0x10FFFF) ? 2 : 1;
  }
  return levels;
}

std::vector<std::uint32_t> VisualOrder(const std::vector<std::uint8_t>& levels) {
  std::vector<std::uint32_t> order(levels.size());
  if (levels.empty() || levels.size() > std::size_t(INT32_MAX)) {
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = std::uint32_t(i);
    return order;
  }
  // ICU rejects a line with a level above this bound and would leave map all zeros.
  std::vector<UBiDiLevel> clamped(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i)
    clamped[i] = UBiDiLevel(std::min<int>(levels[i], UBIDI_MAX_EXPLICIT_LEVEL + 1));
  std::vector<int32_t> map(levels.size());
  // Levels {0, 1, 1, 0} give {0, 2, 1, 3}.
  ubidi_reorderVisual(clamped.data(), int32_t(clamped.size()), map.data());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = std::uint32_t(map[i]);
  return order;
}

}  // namespace vitrine::text
