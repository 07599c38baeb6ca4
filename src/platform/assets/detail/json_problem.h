#pragma once
// Saying why a record's text is not JSON, in words an author can act on. Used by assets.cpp
// once the JSON reader has refused a text: the reader's own messages name its internals, so
// the text is walked again here to find the first fault and describe it, with its line and
// column. The walk accepts exactly what the JSON reader accepts (UTF-8 with an optional byte
// order mark; numbers that fit a double; no comments), except that it refuses a NUL byte
// anywhere (the reader takes one outside a text for the end of the input, and the loader
// refuses such texts too); the record fuzz target checks that they agree.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vitrine::assets_detail {

struct JsonProblem {
  std::size_t offset = 0;  // byte offset of the fault (text.size() for "ends too early")
  int line = 1;            // 1-based; lines end at '\n'
  int column = 1;          // 1-based, in characters (a byte that is not UTF-8 counts as one)
  std::string what;        // "a comma before '}'", input quoted through log::Quote
};

// The first fault of `text` as JSON, or nothing when it is a valid JSON text.
std::optional<JsonProblem> FindJsonProblem(std::string_view text);

// Line and column of a byte offset, counted as JsonProblem counts them.
void LineAndColumn(std::string_view text, std::size_t offset, int& line, int& column);

}  // namespace vitrine::assets_detail
