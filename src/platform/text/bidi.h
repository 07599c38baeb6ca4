#pragma once
// Direction of text: the Unicode bidirectional algorithm over one paragraph (ICU), for the
// font module's layout, which breaks lines on the logical text and reorders each line.
//
//   std::vector<std::uint8_t> levels = text::BidiLevels(codePoints);   // empty: all left to right
//   std::vector<std::uint32_t> order = text::VisualOrder(lineLevels);  // left to right on screen
#include <cstdint>
#include <vector>

namespace vitrine::text {

// The embedding level of each code point of one paragraph (even: left to right, odd: right to
// left), the paragraph's own direction taken from its first strong character (left to right
// when it has none). Empty when every level is 0, which is all that text without a
// right-to-left character or a direction control ever gives (such text never reaches ICU).
std::vector<std::uint8_t> BidiLevels(const std::vector<char32_t>& codePoints);

// The order in which items with these levels are shown from left to right: result[i] is the
// logical index of the i-th item on screen (reversing every sequence at each level, highest
// first). Levels above the algorithm's maximum count as that maximum.
std::vector<std::uint32_t> VisualOrder(const std::vector<std::uint8_t>& levels);

}  // namespace vitrine::text
