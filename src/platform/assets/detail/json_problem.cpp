// Why a text is not JSON, in our words. The JSON reader judges; this file only words its
// verdict:
//   1. Asking the reader  (an event handler that builds nothing and keeps the parse error)
//   2. Finding the spot   (the token the reader stopped in, the open containers and text)
//   3. Wording            (one sentence per rule of the reader that failed)
#include "platform/assets/detail/json_problem.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/log/log.h"

namespace vitrine::assets_detail {
namespace {

using Json = nlohmann::json;

// ---------------------------------------------------------------------------------------
// 1. Asking the reader

// What the reader said when it refused a text.
struct Refusal {
  std::size_t position = 0;  // bytes it had read, the one it stopped at included
  int id = 0;                // 101: a syntax error; 406: a number out of range
  std::string message;       // its own words, which name its internals
};

class VerdictOnly final : public nlohmann::json_sax<Json> {
 public:
  std::optional<Refusal> refusal;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    refusal = Refusal{position, ex.id, ex.what()};
    return false;
  }
};

// The reader takes a NUL byte outside a text for the end of the input. A text handed to it
// has each NUL replaced by another control character, refused wherever it stands, so that
// the reader stops at the NUL itself; the wording quotes the text as it was.
std::optional<Refusal> AskReader(std::string_view text) {
  std::string copy;
  if (text.find('\0') != std::string_view::npos) {
    copy.assign(text);
    for (char& c : copy)
      if (c == '\0') c = '\x01';
    text = copy;
  }
  VerdictOnly verdict;
  if (Json::sax_parse(text.begin(), text.end(), &verdict) || !verdict.refusal) return std::nullopt;
  return verdict.refusal;
}

// ---------------------------------------------------------------------------------------
// 2. Finding the spot

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Characters that run on in a word or number an author wrote without quotes.
bool IsWordChar(int c) { return IsDigit(c) || IsLetter(c) || c == '_' || c == '.' || c == '+' || c == '-'; }
bool IsNumberChar(int c) { return IsDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Text {
  std::string_view s;
  int At(std::size_t i) const { return i < s.size() ? static_cast<unsigned char>(s[i]) : -1; }
  // The first offset of the run of `is` characters that ends just before `end`.
  template <class Is>
  std::size_t RunBack(std::size_t end, Is is) const {
    while (end > 0 && is(At(end - 1))) --end;
    return end;
  }
  std::size_t RunEnd(std::size_t from) const {
    while (IsWordChar(At(from))) ++from;
    return from;
  }
};

// Where the reader is up to `limit`: the containers open there and the text it is inside,
// if any. The reader has accepted everything before its refusal, so the brackets and quotes
// of that part are all its own.
struct Open {
  std::vector<std::size_t> containers;  // offsets of the '{' and '[' still open
  std::optional<std::size_t> text;      // offset of the quote that opened the text
};

Open OpenAt(std::string_view s, std::size_t limit) {
  Open open;
  bool escaped = false;
  for (std::size_t i = 0; i < limit && i < s.size(); ++i) {
    const char c = s[i];
    if (open.text) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') open.text.reset();
    } else if (c == '"') {
      open.text = i;
    } else if (c == '{' || c == '[') {
      open.containers.push_back(i);
    } else if ((c == '}' || c == ']') && !open.containers.empty()) {
      open.containers.pop_back();
    }
  }
  return open;
}

// What the author finds at `at`, for a message: a word or number quoted, one character in
// single quotes (escaped when it is not printable).
std::string Found(const Text& t, std::size_t at) {
  if (at >= t.s.size()) return "the end of the file";
  const int c = t.At(at);
  if (IsWordChar(c) && c != '.' && c != '+') {
    std::size_t end = t.RunEnd(at);
    if (end - at > 1) return log::Quote(t.s.substr(at, end - at), 40);
  }
  std::size_t n = log::Utf8Length(t.s, at);
  return "'" + log::Excerpt(t.s.substr(at, n ? n : 1)) + "'";
}

std::string Where(std::string_view s, std::size_t at) {
  int line, column;
  LineAndColumn(s, at, line, column);
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

unsigned Hex4(std::string_view s, std::size_t at) {
  unsigned v = 0;
  for (std::size_t k = 0; k < 4 && at + k < s.size(); ++k) {
    const int c = static_cast<unsigned char>(s[at + k]);
    v = v * 16 + unsigned(IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}

// The reader's message in parts: "syntax error while parsing <context> - <rule>; ...".
struct Rule {
  std::string context;  // "value", "object", "array", "object key", "object separator"
  std::string rule;     // from the rule on, the reader's quote of the input included
  bool expectsEnd = false;  // the value was complete: only the end of the input may follow
};

Rule RuleOf(const std::string& message) {
  Rule r;
  const std::string lead = "while parsing ";
  std::size_t at = message.find(lead);
  if (at == std::string::npos) return r;
  at += lead.size();
  std::size_t dash = message.find(" - ", at);
  if (dash == std::string::npos) return r;
  r.context = message.substr(at, dash - at);
  r.rule = message.substr(dash + 3);
  const std::string end = "; expected end of input";
  r.expectsEnd = message.size() >= end.size() && message.compare(message.size() - end.size(), end.size(), end) == 0;
  return r;
}

bool Starts(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// True when `word` is the beginning of true, false or null, and not all of it.
bool StartsALiteral(std::string_view word) {
  for (std::string_view literal : {"true", "false", "null"})
    if (!word.empty() && word.size() < literal.size() && literal.substr(0, word.size()) == word) return true;
  return false;
}

// True when a value may begin at `at`: first in the text, or after '[', ',' or ':'.
bool StartsAValue(const Text& t, std::size_t at) {
  const std::size_t before = t.RunBack(at, IsSpace);
  if (before == 0 || (before == 3 && t.s.substr(0, 3) == "\xEF\xBB\xBF")) return true;
  const int c = t.At(before - 1);
  return c == '[' || c == ',' || c == ':';
}

// ---------------------------------------------------------------------------------------
// 3. Wording

JsonProblem Problem(std::string_view s, std::size_t at, std::string what) {
  JsonProblem p{at, 1, 1, std::move(what)};
  LineAndColumn(s, at, p.line, p.column);
  return p;
}

// A fault inside a text (a string value or key); `last` is the byte the reader stopped at.
JsonProblem InsideText(const Text& t, const std::string& rule, std::size_t last) {
  const std::string_view s = t.s;
  const bool escapeAtTheEnd = last >= s.size() && Starts(rule, "invalid string: forbidden character");
  if (Starts(rule, "invalid string: missing closing quote") || escapeAtTheEnd) {
    const std::size_t start = OpenAt(s, s.size()).text.value_or(s.size());
    return Problem(s, s.size(), "the text that starts at " + Where(s, start) + " has no closing quote");
  }
  if (Starts(rule, "invalid string: control character"))
    return Problem(s, last, "a control character (" + log::Excerpt(s.substr(last, 1)) +
                                ") inside a text; it must be written as an escape");
  if (Starts(rule, "invalid string: ill-formed UTF-8")) {
    // The reader stops at the byte that breaks the sequence; the author wants the sequence.
    std::size_t at = last;
    for (std::size_t i = OpenAt(s, last).text.value_or(last) + 1; i < last;) {
      if (s[i] == '\\') {
        i += 2;
        continue;
      }
      std::size_t n = log::Utf8Length(s, i);
      if (n == 0) {
        at = i;
        break;
      }
      i += n;
    }
    return Problem(s, at, "a byte that is not UTF-8 (" + log::Excerpt(s.substr(at, 1)) + ") inside a text");
  }
  if (Starts(rule, "invalid string: forbidden character after backslash")) {
    std::size_t n = log::Utf8Length(s, last);
    return Problem(s, last - 1,
                   "an unknown escape \\" + log::Excerpt(s.substr(last, n ? n : 1)) + " inside a text");
  }
  // The \u escapes: the reader stops after the digits it could read.
  const std::size_t escape = last >= 2 ? s.rfind("\\u", last - 2) : std::string_view::npos;
  if (escape != std::string_view::npos) {
    if (Starts(rule, "invalid string: '\\u' must be followed by 4 hex digits"))
      return Problem(s, escape, "a \\u escape without four hexadecimal digits inside a text");
    std::size_t half = escape;
    if (Starts(rule, "invalid string: surrogate U+D800..U+DBFF")) {
      // The high half, before whatever followed it in place of the low one.
      const unsigned u = Hex4(s, escape + 2);
      if ((u < 0xD800 || u > 0xDBFF) && escape > 0) half = s.rfind("\\u", escape - 1);
    }
    if (half != std::string_view::npos && Starts(rule, "invalid string: surrogate"))
      return Problem(s, half,
                     "half of a surrogate pair (\\u" + std::string(s.substr(half + 2, 4)) +
                         ") without its other half inside a text");
  }
  return Problem(s, last, Found(t, last) + " inside a text is not valid JSON");
}

// A syntax error outside texts: what stands where something else was expected. `last` is the
// byte the reader stopped at, or the start of a text or number that may not stand there.
JsonProblem OutsideText(const Text& t, const Rule& r, std::size_t last) {
  const std::string_view s = t.s;
  // The start of the token the reader stopped in.
  std::size_t at = last;
  if (Starts(r.rule, "invalid literal")) {
    // A word that began as true, false or null and broke off at a character of another kind.
    // (It may follow a number without a space: "0tr" breaks off as "tr".)
    if (!IsWordChar(t.At(last)))
      for (std::size_t n = 4; n >= 1; --n)
        if (last >= n && t.RunBack(last, IsWordChar) <= last - n && StartsALiteral(s.substr(last - n, n))) {
          at = last - n;
          break;
        }
  } else if (auto open = OpenAt(s, last).text) {
    at = *open;  // an unexpected text: from its opening quote
  }
  if (IsWordChar(t.At(at))) {
    const std::size_t start = t.RunBack(at, IsWordChar);
    // After a complete value, a run of word characters that starts where a value may stand
    // holds that value too, run on without a space: "01", "1.2.3", "1x", "truex".
    const bool afterValue = r.expectsEnd || r.context == "object" || r.context == "array";
    if (afterValue && StartsAValue(t, start)) {
      const std::string word(s.substr(start, t.RunEnd(start) - start));
      if (IsDigit(t.At(start)) || t.At(start) == '-')
        return Problem(s, start, "a malformed number " + log::Quote(word, 40));
      return Problem(s, start, "the word " + log::Quote(word, 40) + " is no value; a text must be in double quotes");
    }
    at = start;
  }
  const int c = t.At(at);
  if (r.expectsEnd) return Problem(s, at, Found(t, at) + " after the end of the JSON value");
  if (c == '}' || c == ']') {
    const std::size_t before = t.RunBack(at, IsSpace);
    const Open open = OpenAt(s, at);
    const bool closes = !open.containers.empty() && s[open.containers.back()] == (c == '}' ? '{' : '[');
    if (closes && before > 0 && s[before - 1] == ',')
      return Problem(s, at, std::string("a comma before '") + char(c) + "'");
  }
  if (r.context == "object key") {
    if (IsLetter(c) || c == '_')
      return Problem(s, at,
                     "a key without double quotes (" + log::Quote(s.substr(at, t.RunEnd(at) - at), 40) + ")");
    return Problem(s, at, Found(t, at) + " where a key in double quotes was expected");
  }
  if (r.context == "object separator") return Problem(s, at, Found(t, at) + " where ':' was expected after the key");
  if (r.context == "object") return Problem(s, at, Found(t, at) + " where ',' or '}' was expected");
  if (r.context == "array") return Problem(s, at, Found(t, at) + " where ',' or ']' was expected");
  if (IsLetter(c))
    return Problem(s, at, "the word " + log::Quote(s.substr(at, t.RunEnd(at) - at), 40) +
                              " is no value; a text must be in double quotes");
  return Problem(s, at, Found(t, at) + " where a value was expected");
}

}  // namespace

void LineAndColumn(std::string_view text, std::size_t offset, int& line, int& column) {
  line = 1;
  column = 1;
  if (offset > text.size()) offset = text.size();
  for (std::size_t i = 0; i < offset;) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    std::size_t n = log::Utf8Length(text, i);
    i += n ? n : 1;
  }
}

std::optional<JsonProblem> FindJsonProblem(std::string_view s) {
  const std::optional<Refusal> refusal = AskReader(s);
  if (!refusal) return std::nullopt;
  const Text t{s};
  // The byte the reader stopped at (the size of the text when it ran out).
  const std::size_t last = std::min(refusal->position > 0 ? refusal->position - 1 : 0, s.size());

  if (refusal->id == 406) {  // a number too large for a double, read up to `position`
    const std::size_t end = std::min(refusal->position, s.size());
    const std::size_t start = t.RunBack(end, IsNumberChar);
    if (IsWordChar(t.At(end)))  // it runs on: "1e999x" is no number at all
      return Problem(s, start, "a malformed number " + log::Quote(s.substr(start, t.RunEnd(start) - start), 40));
    return Problem(s, start, "the number " + log::Quote(s.substr(start, end - start), 40) + " is out of range");
  }
  const Rule r = RuleOf(refusal->message);
  if (Starts(r.rule, "unexpected end of input")) {
    const Open open = OpenAt(s, s.size());
    if (!open.containers.empty()) {
      const std::size_t from = open.containers.back();
      return Problem(s, s.size(),
                     std::string("the file ends inside the ") + (s[from] == '{' ? "object" : "list") +
                         " that starts at " + Where(s, from));
    }
    bool blank = true;
    for (char c : s) blank = blank && IsSpace(static_cast<unsigned char>(c));
    return Problem(s, s.size(), s.empty() ? "the file is empty"
                                : blank   ? "the file holds only white space"
                                          : "the file ends before the value is complete");
  }
  // The reader reads a whole text or number before it asks whether one may stand there: one
  // that may not is the first fault, whatever is wrong inside it.
  const bool text = Starts(r.rule, "invalid string"), number = Starts(r.rule, "invalid number");
  const bool valueHere = !r.expectsEnd && (r.context == "value" || (text && r.context == "object key"));
  if ((text || number) && !valueHere && !r.context.empty()) {
    const std::size_t start = text ? OpenAt(s, last).text.value_or(last) : t.RunBack(last, IsNumberChar);
    return OutsideText(t, r, start);
  }
  if (text) return InsideText(t, r.rule, last);
  if (number) {
    const std::size_t start = t.RunBack(last, IsNumberChar);
    return Problem(s, start, "a malformed number " + log::Quote(s.substr(start, t.RunEnd(start) - start), 40));
  }
  if (Starts(r.rule, "invalid literal") || Starts(r.rule, "unexpected ")) return OutsideText(t, r, last);
  // Another rule (a damaged byte order mark): where, at least.
  return Problem(s, last, Found(t, last) + " is not valid JSON here");
}

}  // namespace vitrine::assets_detail
