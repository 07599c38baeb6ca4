#pragma once
// Saying why a record's text is not JSON, in words an author can act on. Used by assets.cpp
// once the JSON reader has refused a text. The reader (nlohmann-json) stays the one judge of
// what is valid; its own messages name its internals, so the text is handed to it once more
// with an event handler that keeps only its parse error, and where it stopped and which of its
// rules failed are said here in our words, with the line and column of the fault (the start of
// the token, text or escape at fault, not the byte after it). A NUL byte is refused wherever it
// stands (the reader alone takes one outside a text for the end of the input, and the loader
// refuses such texts too).
//
//   if (auto p = FindJsonProblem(R"({"a": 1,})"))
//     Say(p->line, p->column, p->what);  // 1, 9, "a comma before '}'"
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
