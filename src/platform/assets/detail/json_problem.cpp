#include "platform/assets/detail/json_problem.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/log/log.h"

namespace vitrine::assets_detail {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHex(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Characters that run on in a word or number an author wrote without quotes.
bool IsWordChar(unsigned char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' || c == '+' ||
         c == '-';
}

using log::Utf8Length;

unsigned Hex4(std::string_view s, std::size_t at) {
  unsigned v = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    unsigned char c = static_cast<unsigned char>(s[at + k]);
    v = v * 16 + unsigned(IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}
bool HasHex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return false;
  for (std::size_t k = 0; k < 4; ++k)
    if (!IsHex(static_cast<unsigned char>(s[at + k]))) return false;
  return true;
}

// What the author finds at `at`, for a message: a word or number quoted, one character in
// single quotes (escaped when it is not printable).
std::string Found(std::string_view s, std::size_t at) {
  if (at >= s.size()) return "the end of the file";
  unsigned char c = static_cast<unsigned char>(s[at]);
  if (IsWordChar(c) && c != '.' && c != '+') {
    std::size_t end = at;
    while (end < s.size() && IsWordChar(static_cast<unsigned char>(s[end]))) ++end;
    if (end - at > 1) return log::Quote(s.substr(at, end - at), 40);
  }
  std::size_t n = Utf8Length(s, at);
  return "'" + log::Excerpt(s.substr(at, n ? n : 1)) + "'";
}

// The walk: a stack of open containers and what may come next.
enum class Next { Value, ValueOrClose, ValueAfterComma, KeyOrClose, KeyAfterComma, Colon, CommaOrClose, End };

struct Walker {
  std::string_view s;
  std::optional<JsonProblem> problem;

  void Fail(std::size_t at, std::string what) {
    problem = JsonProblem{at, 1, 1, std::move(what)};
    LineAndColumn(s, at, problem->line, problem->column);
  }

  std::string Where(std::size_t at) const {
    int line, column;
    LineAndColumn(s, at, line, column);
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
  }

  // A string from its opening quote; returns the offset past its closing quote, or 0.
  std::size_t String(std::size_t start) {
    std::size_t p = start + 1;
    while (p < s.size()) {
      unsigned char c = static_cast<unsigned char>(s[p]);
      if (c == '"') return p + 1;
      if (c == '\\') {
        if (p + 1 >= s.size()) break;
        unsigned char e = static_cast<unsigned char>(s[p + 1]);
        if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
          p += 2;
          continue;
        }
        if (e != 'u') {
          std::size_t n = Utf8Length(s, p + 1);
          Fail(p, "an unknown escape \\" + log::Excerpt(s.substr(p + 1, n ? n : 1)) + " inside a text");
          return 0;
        }
        if (!HasHex4(s, p + 2)) {
          Fail(p, "a \\u escape without four hexadecimal digits inside a text");
          return 0;
        }
        unsigned u = Hex4(s, p + 2);
        if (u >= 0xD800 && u <= 0xDBFF) {
          bool paired = p + 7 < s.size() && s[p + 6] == '\\' && s[p + 7] == 'u' && HasHex4(s, p + 8) &&
                        Hex4(s, p + 8) >= 0xDC00 && Hex4(s, p + 8) <= 0xDFFF;
          if (!paired) {
            Fail(p, "half of a surrogate pair (\\u" + std::string(s.substr(p + 2, 4)) +
                        ") without its other half inside a text");
            return 0;
          }
          p += 12;
          continue;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) {
          Fail(p, "half of a surrogate pair (\\u" + std::string(s.substr(p + 2, 4)) +
                      ") without its other half inside a text");
          return 0;
        }
        p += 6;
        continue;
      }
      if (c < 0x20) {
        Fail(p, "a control character (" + log::Excerpt(s.substr(p, 1)) +
                    ") inside a text; it must be written as an escape");
        return 0;
      }
      std::size_t n = Utf8Length(s, p);
      if (n == 0) {
        Fail(p, "a byte that is not UTF-8 (" + log::Excerpt(s.substr(p, 1)) + ") inside a text");
        return 0;
      }
      p += n;
    }
    Fail(s.size(), "the text that starts at " + Where(start) + " has no closing quote");
    return 0;
  }

  // A number from its first character; returns the offset past it, or 0.
  std::size_t Number(std::size_t start) {
    std::size_t p = start;
    auto digit = [&] { return p < s.size() && IsDigit(static_cast<unsigned char>(s[p])); };
    auto digits = [&] {
      std::size_t from = p;
      while (digit()) ++p;
      return p - from;
    };
    bool ok = true;
    if (s[p] == '-') ++p;
    std::size_t intStart = p;
    if (!digit()) ok = false;
    else if (s[p] == '0') ++p;
    else digits();
    std::size_t intEnd = p, fracStart = p, fracEnd = p;
    if (ok && p < s.size() && s[p] == '.') {
      ++p;
      fracStart = p;
      ok = digits() > 0;
      fracEnd = p;
    }
    long long exponent = 0;
    if (ok && p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
      ++p;
      bool negative = p < s.size() && s[p] == '-';
      if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
      if (!digit()) ok = false;
      while (digit()) {
        if (exponent < 100000000) exponent = exponent * 10 + (s[p] - '0');
        ++p;
      }
      if (negative) exponent = -exponent;
    }
    if (ok && p < s.size() && IsWordChar(static_cast<unsigned char>(s[p]))) ok = false;  // "01", "1.2.3", "1x"
    if (!ok) {
      std::size_t end = start;
      while (end < s.size() && IsWordChar(static_cast<unsigned char>(s[end]))) ++end;
      Fail(start, "a malformed number " + log::Quote(s.substr(start, end - start), 40));
      return 0;
    }
    double value;
    auto [ptr, ec] = std::from_chars(s.data() + start, s.data() + p, value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
      // Too small rounds to zero and is accepted; too large is refused. The decimal position
      // of the first significant digit tells which.
      long long magnitude = 0;
      std::size_t lead = intStart;
      while (lead < intEnd && s[lead] == '0') ++lead;
      if (lead < intEnd) {
        magnitude = (long long)(intEnd - lead);
      } else {
        std::size_t z = fracStart;
        while (z < fracEnd && s[z] == '0') ++z;
        if (z == fracEnd) return p;  // zero
        magnitude = -(long long)(z - fracStart);
      }
      if (magnitude + exponent > 0) {
        Fail(start, "the number " + log::Quote(s.substr(start, p - start), 40) + " is out of range");
        return 0;
      }
    }
    return p;
  }

  // A word outside quotes: true, false and null pass; returns the offset past it, or 0.
  std::size_t Word(std::size_t start, bool key) {
    std::size_t end = start;
    while (end < s.size() && IsWordChar(static_cast<unsigned char>(s[end]))) ++end;
    std::string_view w = s.substr(start, end - start);
    if (!key && (w == "true" || w == "false" || w == "null")) return end;
    if (key) Fail(start, "a key without double quotes (" + log::Quote(w, 40) + ")");
    else Fail(start, "the word " + log::Quote(w, 40) + " is no value; a text must be in double quotes");
    return 0;
  }

  void Run() {
    struct Open {
      char kind;  // '{' or '['
      std::size_t at;
    };
    std::vector<Open> open;
    Next next = Next::Value;
    std::size_t p = 0;
    if (s.substr(0, 3) == "\xEF\xBB\xBF") p = 3;  // a byte order mark
    auto afterValue = [&] {
      if (open.empty()) next = Next::End;
      else next = Next::CommaOrClose;
    };
    while (true) {
      while (p < s.size() && IsSpace(static_cast<unsigned char>(s[p]))) ++p;
      if (p >= s.size()) {
        if (next == Next::End) return;
        if (open.empty()) {
          bool blank = true;
          for (unsigned char c : s) blank = blank && IsSpace(c);
          Fail(s.size(), s.empty() ? "the file is empty" : blank ? "the file holds only white space"
                                                                 : "the file ends before the value is complete");
        } else {
          Fail(s.size(), std::string("the file ends inside the ") + (open.back().kind == '{' ? "object" : "list") +
                             " that starts at " + Where(open.back().at));
        }
        return;
      }
      const std::size_t at = p;
      const char c = s[p];
      const bool closesObject = c == '}' && !open.empty() && open.back().kind == '{';
      const bool closesList = c == ']' && !open.empty() && open.back().kind == '[';
      switch (next) {
        case Next::Value:
        case Next::ValueOrClose:
        case Next::ValueAfterComma:
          if (c == '{') {
            open.push_back({'{', at});
            next = Next::KeyOrClose;
            ++p;
          } else if (c == '[') {
            open.push_back({'[', at});
            next = Next::ValueOrClose;
            ++p;
          } else if (c == ']' && closesList && next == Next::ValueOrClose) {
            open.pop_back();
            ++p;
            afterValue();
          } else if (c == '"') {
            if (!(p = String(at))) return;
            afterValue();
          } else if (c == '-' || IsDigit(static_cast<unsigned char>(c))) {
            if (!(p = Number(at))) return;
            afterValue();
          } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            if (!(p = Word(at, false))) return;
            afterValue();
          } else if (closesList && next == Next::ValueAfterComma) {
            return Fail(at, "a comma before ']'");
          } else {
            return Fail(at, Found(s, at) + " where a value was expected");
          }
          break;
        case Next::KeyOrClose:
        case Next::KeyAfterComma:
          if (c == '"') {
            if (!(p = String(at))) return;
            next = Next::Colon;
          } else if (closesObject) {
            if (next == Next::KeyAfterComma) return Fail(at, "a comma before '}'");
            open.pop_back();
            ++p;
            afterValue();
          } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
            Word(at, true);
            return;
          } else {
            return Fail(at, Found(s, at) + " where a key in double quotes was expected");
          }
          break;
        case Next::Colon:
          if (c != ':') return Fail(at, Found(s, at) + " where ':' was expected after the key");
          ++p;
          next = Next::Value;
          break;
        case Next::CommaOrClose:
          if (c == ',') {
            next = open.back().kind == '{' ? Next::KeyAfterComma : Next::ValueAfterComma;
            ++p;
          } else if (closesObject || closesList) {
            open.pop_back();
            ++p;
            afterValue();
          } else {
            return Fail(at, Found(s, at) + " where ',' or '" + (open.back().kind == '{' ? "}" : "]") +
                                "' was expected");
          }
          break;
        case Next::End:
          return Fail(at, Found(s, at) + " after the end of the JSON value");
      }
    }
  }
};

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
    std::size_t n = Utf8Length(text, i);
    i += n ? n : 1;
  }
}

std::optional<JsonProblem> FindJsonProblem(std::string_view text) {
  Walker w{text, std::nullopt};
  w.Run();
  return std::move(w.problem);
}

}  // namespace vitrine::assets_detail
