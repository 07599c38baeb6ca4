#pragma once
// Decimal numbers from text, read as std::from_chars reads them (its general format), for
// standard libraries that lack its floating-point forms (WebAssembly's).
//
//   std::optional<float> alpha = ParseFiniteFloat("0.25");   // 0.25f
//   ParseFiniteDouble(" 1");  ParseFiniteDouble("+1");  ParseFiniteDouble("1e999");   // nullopt
//
// The whole text must be the number: an optional '-', digits with an optional '.' among or
// after them, and an optional exponent (e or E, an optional sign, digits). Nothing else is
// taken: no space, no '+' in front, no hex, no inf or nan; a value past the type's range
// (either way) is refused as from_chars refuses it.
#include <optional>
#include <string_view>

namespace vitrine {

std::optional<double> ParseFiniteDouble(std::string_view text);
std::optional<float> ParseFiniteFloat(std::string_view text);

}  // namespace vitrine
