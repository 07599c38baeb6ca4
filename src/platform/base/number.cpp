#include "platform/base/number.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vitrine {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the whole text follows the grammar of number.h.
bool WellFormed(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == t.size();
}

}  // namespace

std::optional<double> ParseFiniteDouble(std::string_view text) {
  if (!WellFormed(text)) return std::nullopt;
  // The grammar holds only characters strtod reads the same way in the C locale the app runs
  // in; the copy gives it its terminating NUL.
  const std::string copy(text);
  errno = 0;
  char* end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
  if (errno == ERANGE || end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<float> ParseFiniteFloat(std::string_view text) {
  std::optional<double> d = ParseFiniteDouble(text);
  if (!d) return std::nullopt;
  float value = float(*d);
  if (!std::isfinite(value) || (*d != 0 && value == 0)) return std::nullopt;  // past float's range
  return value;
}

}  // namespace vitrine
