#pragma once
// UTF-8 counting shared by the text graphics and the text field (this folder's own use).
#include <cstddef>
#include <string_view>

namespace vitrine::ui::detail {

// A byte that continues a character rather than starting one.
inline bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters (code points) in the text: the bytes that start one.
inline std::size_t CodePoints(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if (!IsContinuation(c)) ++n;
  return n;
}

}  // namespace vitrine::ui::detail
