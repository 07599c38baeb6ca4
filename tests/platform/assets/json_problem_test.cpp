// Why a record's text is not JSON: the first fault, where it is, in words for an author; and
// agreement with the JSON reader on what is valid.
#include "platform/assets/detail/json_problem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/log/log.h"

namespace vitrine::assets_detail {
namespace {

using ::testing::HasSubstr;

struct Case {
  const char* name;
  std::string text;
  // Positions count from 1, as the empty text at 1, 1 shows, which leaves 0 free as the mark of a
  // valid text. A row that gives only a name and a text is therefore expected to be accepted.
  int line = 0, column = 0;  // 0: valid JSON
  // Compared as a substring, so a row may give just the telling part of the message; valid rows
  // leave it out because the test returns before reading it.
  const char* what = "";
};

// Holds nothing of its own: it gives the test body GetParam() and ties it by name to the table
// instantiated below.
class JsonProblemCases : public ::testing::TestWithParam<Case> {};

TEST_P(JsonProblemCases, NameTheFirstFaultWhereItIsAndAgreeWithTheReader) {
  const Case& c = GetParam();
  auto problem = FindJsonProblem(c.text);
  // accept() answers with a bool and builds no value, so malformed text gives false here and not
  // an exception that would end the test.
  const bool readerAccepts = nlohmann::json::accept(c.text.begin(), c.text.end());
  if (c.line == 0) {
    // The message after << is evaluated only when the expectation fails, that is, when there is a
    // problem to read.
    EXPECT_FALSE(problem) << problem->what;
    EXPECT_TRUE(readerAccepts);
    return;
  }
  // Has to be an ASSERT: the lines below read through the result, which holds nothing when no
  // fault was found.
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->line, c.line) << problem->what;
  EXPECT_EQ(problem->column, c.column) << problem->what;
  EXPECT_THAT(problem->what, HasSubstr(c.what));
  // What is echoed from the text is escaped: the message is already one line of valid UTF-8.
  EXPECT_EQ(log::Excerpt(problem->what, log::kMaxLineBytes), problem->what);
  // The reader alone would stop at a NUL byte; the loader refuses one wherever it is.
  if (c.text.find('\0') == std::string::npos) {
    EXPECT_FALSE(readerAccepts);
  }
}

using namespace std::string_literals;

// A row's position is where the author should look: in {"a": 1,} the comma is column 8, but the
// fault is reported at the brace, column 9. Columns count characters, not bytes: in {"ü": "ä" x}
// the x is column 11, though it is the 13th byte. Texts with a NUL need the s suffix, since a
// plain literal would be cut there and {} would pass as valid. Each name becomes part of a test's
// name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonProblemCases,
    ::testing::Values(
        Case{"Empty", "", 1, 1, "the file is empty"},
        Case{"WhiteSpace", "  \n ", 2, 2, "only white space"},
        Case{"EndsInsideTheObject", R"({"title": )", 1, 11, "ends inside the object that starts at line 1, column 1"},
        Case{"EndsInsideAList", "{\"a\": [1,\n 2", 2, 3, "ends inside the list that starts at line 1, column 7"},
        Case{"TextNotClosed", R"({"a": "abc)", 1, 11, "the text that starts at line 1, column 7 has no closing quote"},
        Case{"NotUtf8", "{\"a\": \"x\xff\"}", 1, 9, "a byte that is not UTF-8 (\\xFF) inside a text"},
        Case{"Overlong", "{\"a\": \"\xc0\xaf\"}", 1, 8, "not UTF-8 (\\xC0)"},
        Case{"ControlCharacter", "{\"a\": \"\x01\"}", 1, 8, "a control character (\\x01) inside a text"},
        Case{"LineBreakInText", "{\"a\": \"one\ntwo\"}", 1, 11, "a control character (\\n)"},
        Case{"UnknownEscape", R"({"a": "\q"})", 1, 8, "an unknown escape \\q"},
        Case{"ShortUnicodeEscape", R"({"a": "\u12"})", 1, 8, "without four hexadecimal digits"},
        Case{"LoneHighSurrogate", R"({"a": "\uD800x"})", 1, 8, "half of a surrogate pair (\\uD800)"},
        Case{"LoneLowSurrogate", R"({"a": "\uDC00"})", 1, 8, "half of a surrogate pair (\\uDC00)"},
        Case{"NumberTooLarge", R"({"a": 1e999})", 1, 7, "the number \"1e999\" is out of range"},
        Case{"LongIntegerTooLarge", "[" + std::string(400, '9') + "]", 1, 2, "is out of range"},
        Case{"NegativeTooLarge", R"({"a": -2E+400})", 1, 7, "the number \"-2E+400\" is out of range"},
        Case{"LeadingZero", R"({"a": 01})", 1, 7, "a malformed number \"01\""},
        Case{"NoDigitAfterPoint", R"({"a": 1.})", 1, 7, "a malformed number \"1.\""},
        Case{"NoExponentDigits", R"([2e+])", 1, 2, "a malformed number \"2e+\""},
        Case{"CommaBeforeBrace", R"({"a": 1,})", 1, 9, "a comma before '}'"},
        Case{"CommaBeforeBracket", R"([1,])", 1, 4, "a comma before ']'"},
        Case{"MissingColon", R"({"a" 1})", 1, 6, "'1' where ':' was expected after the key"},
        Case{"MissingComma", R"({"a": 1 "b": 2})", 1, 9, "'\"' where ',' or '}' was expected"},
        Case{"WrongCloser", R"({"a": 1])", 1, 8, "']' where ',' or '}' was expected"},
        Case{"BareWord", R"({"a": tru})", 1, 7, "the word \"tru\" is no value"},
        Case{"KeyWithoutQuotes", R"({title: "x"})", 1, 2, "a key without double quotes (\"title\")"},
        Case{"NumberAsKey", R"({1: "x"})", 1, 2, "'1' where a key in double quotes was expected"},
        Case{"ValueMissing", R"({"a": })", 1, 7, "'}' where a value was expected"},
        Case{"AfterTheEnd", "{} x", 1, 4, "'x' after the end of the JSON value"},
        Case{"NulAfterTheEnd", "{}\0trailing"s, 1, 3, "'\\x00' after the end of the JSON value"},
        Case{"ByteOutsideText", "{\xff}", 1, 2, "'\\xFF' where a key in double quotes was expected"},
        Case{"LaterLine", "{\"a\":\n  @}", 2, 3, "'@' where a value was expected"},
        Case{"ColumnsCountCharacters", "{\"ü\": \"ä\" x}", 1, 11, "'x' where ',' or '}' was expected"},
        // Values run on without a space: the whole run is named, where it starts.
        Case{"TwoPoints", R"({"a": 1.2.3})", 1, 7, "a malformed number \"1.2.3\""},
        Case{"LetterAfterNumber", "[1x]", 1, 2, "a malformed number \"1x\""},
        Case{"WordAfterLiteral", "[truex]", 1, 2, "the word \"truex\" is no value"},
        Case{"BrokenLiteralAtTheEnd", "[nul", 1, 2, "the word \"nul\" is no value"},
        Case{"MinusAlone", "[-]", 1, 2, "a malformed number \"-\""},
        // ... but not a token apart from the value before it.
        Case{"NumberAfterSpace", "[1 12]", 1, 4, "\"12\" where ',' or ']' was expected"},
        Case{"NumberForColon", R"({"a" 12})", 1, 6, "\"12\" where ':' was expected after the key"},
        Case{"SymbolAfterNumber", "[1@]", 1, 3, "'@' where ',' or ']' was expected"},
        Case{"WrongCloserAfterComma", R"({"a": [1,})", 1, 10, "'}' where a value was expected"},
        // A text or number where none may stand is the fault, whatever is wrong inside it.
        Case{"TextWhereACommaWasExpected", "{\"a\": \"x\" \"b\n\"}", 1, 11, "'\"' where ',' or '}' was expected"},
        Case{"NumberWhereAKeyWasExpected", "{-1: 2}", 1, 2, "\"-1\" where a key in double quotes was expected"},
        Case{"MinusAfterTheEnd", "{} -", 1, 4, "'-' after the end of the JSON value"},
        Case{"OutOfRangeRunsOn", "[1e999x]", 1, 2, "a malformed number \"1e999x\""},
        Case{"BrokenLiteralAfterNumber", "[0tr]", 1, 2, "a malformed number \"0tr\""},
        Case{"EscapeAtTheEnd", "{\"a\": \"x\\", 1, 10, "the text that starts at line 1, column 7 has no closing quote"},
        // Faults inside texts point at the escape or sequence, not at the byte the reader stopped at.
        Case{"HighSurrogateThenOtherEscape", R"({"a": "\uD800\u0041"})", 1, 8, "half of a surrogate pair (\\uD800)"},
        Case{"CutSequence", "{\"a\": \"\xe4" "A\"}", 1, 8, "a byte that is not UTF-8 (\\xE4)"},
        Case{"EscapedLetterNotAscii", "{\"a\": \"\\\u00fc\"}", 1, 8, "an unknown escape \\\u00fc inside a text"},
        Case{"NulInText", "{\"a\": \"x\0\"}"s, 1, 9, "a control character (\\x00) inside a text"},
        Case{"NulForValue", "{\"a\": \0}"s, 1, 7, "'\\x00' where a value was expected"},
        Case{"Valid", R"({"a": [1, -0.5e+3, true, false, null, "\u00e4\uD83D\uDE00\n", {}], "b": {}})"},
        Case{"ValidWithByteOrderMark", "\xEF\xBB\xBF{\"a\": 1}"},
        Case{"ValidTinyNumber", R"({"a": 5e-400, "b": 0.0000e-999})"},
        Case{"ValidScalar", " \"just a text\" "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vitrine::assets_detail
