#include "platform/text/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>

#include "platform/log/log.h"
#include "platform/text/utf8.h"

namespace vitrine::text {
namespace {

constexpr const char* kPosixCulture = "en_US_POSIX";

struct CultureState {
  bool resolved = false;
  std::string override;  // "" = follow the environment
  icu::Locale locale;
};

CultureState& State() {
  static CultureState state;
  return state;
}

// A name we accept as a culture: ICU could read it and its language subtag looks like one
// (two to eight ASCII letters). ICU itself takes almost any string, "!!!" included.
bool LooksLikeCulture(const icu::Locale& locale) {
  if (locale.isBogus()) return false;
  const std::string_view language = locale.getLanguage();
  if (language.size() < 2 || language.size() > 8) return false;
  for (char c : language)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// The culture named by the environment, as the C library would pick the messages category:
// LC_ALL, then LC_MESSAGES, then LANG, skipping unset and empty variables. The codeset and
// modifier ("tr_TR.UTF-8@euro") are dropped; "C" and "POSIX" are ICU's "en_US_POSIX".
icu::Locale FromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string name(value);
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return icu::Locale(kPosixCulture);
    icu::Locale locale(name.c_str());
    if (LooksLikeCulture(locale)) return locale;
    log::Warning("text: " + std::string(variable) + "=" + log::Quote(value) + " names no culture; using " +
                 kPosixCulture);
    return icu::Locale(kPosixCulture);
  }
  return icu::Locale(kPosixCulture);
}

const icu::Locale& Culture() {
  CultureState& state = State();
  if (!state.resolved) {
    state.locale = state.override.empty() ? FromEnvironment() : icu::Locale(state.override.c_str());
    // Keep ICU's own default in step, so collation or formatting elsewhere sees the same culture.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(state.locale, status);
    state.resolved = true;
  }
  return state.locale;
}

icu::UnicodeString FromUtf8(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string ToUtf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool IsLetter(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0; }
bool IsLowerCaseLetter(UChar32 c) { return u_charType(c) == U_LOWERCASE_LETTER; }

// Ends a word: white space and line/paragraph separators (Z), control (Cc) and format (Cf)
// characters, punctuation (P) and symbols (S).
bool IsSeparator(UChar32 c) {
  constexpr uint32_t kSeparators = U_GC_Z_MASK | U_GC_CC_MASK | U_GC_CF_MASK | U_GC_P_MASK | U_GC_S_MASK;
  return (U_GET_GC_MASK(c) & kSeparators) != 0;
}

// Appends in[start, end) converted to lower case as one piece, so that context-dependent
// mappings (Greek final sigma, Turkish "I" + combining dot) see their neighbours.
void AppendLower(icu::UnicodeString& out, const icu::UnicodeString& in, int32_t start, int32_t end,
                 const icu::Locale& locale) {
  if (start >= end) return;
  icu::UnicodeString piece(in, start, end - start);
  out.append(piece.toLower(locale));
}

void AppendUpper(icu::UnicodeString& out, const icu::UnicodeString& in, int32_t start, int32_t end,
                 const icu::Locale& locale) {
  icu::UnicodeString piece(in, start, end - start);
  out.append(piece.toUpper(locale));
}

}  // namespace

std::string CurrentCulture() { return Culture().getName(); }

void SetCultureOverride(std::string_view name) {
  CultureState& state = State();
  if (!name.empty()) {
    const std::string wanted(name);
    if (!LooksLikeCulture(icu::Locale(wanted.c_str()))) {
      log::Warning("text: culture " + log::Quote(wanted) + " is not a culture name; keeping " + CurrentCulture());
      return;
    }
    state.override = wanted;
  } else {
    state.override.clear();
  }
  state.resolved = false;  // the environment is read again on next use
  Culture();
}

std::string ToLower(std::string_view s) {
  if (s.empty()) return {};
  icu::UnicodeString u = FromUtf8(s);
  return ToUtf8(u.toLower(Culture()));
}

std::string ToUpper(std::string_view s) {
  if (s.empty()) return {};
  icu::UnicodeString u = FromUtf8(s);
  return ToUtf8(u.toUpper(Culture()));
}

std::string ToTitleCase(std::string_view s) {
  if (s.empty()) return {};
  const icu::Locale& locale = Culture();
  const icu::UnicodeString in = FromUtf8(s);
  const int32_t n = in.length();
  icu::UnicodeString out;
  int32_t i = 0;
  while (i < n) {
    const UChar32 first = in.char32At(i);
    const int32_t afterFirst = in.moveIndex32(i, 1);
    if (!IsLetter(first)) {  // outside a word: copied as it is
      out.append(in, i, afterFirst - i);
      i = afterFirst;
      continue;
    }
    // The word runs to the next separator; an apostrophe continues it. The head is the part up
    // to and including the first apostrophe (the whole word when there is none).
    bool headHasLower = IsLowerCaseLetter(first);
    int32_t headEnd = -1;
    int32_t end = afterFirst;
    while (end < n) {
      const UChar32 c = in.char32At(end);
      if (c == u'\'') {
        if (headEnd < 0) headEnd = end + 1;
      } else if (IsSeparator(c)) {
        break;
      } else if (headEnd < 0 && IsLowerCaseLetter(c)) {
        headHasLower = true;
      }
      end = in.moveIndex32(end, 1);
    }
    if (headEnd < 0) headEnd = end;

    AppendUpper(out, in, i, afterFirst, locale);
    if (headHasLower) {
      AppendLower(out, in, afterFirst, end, locale);
    } else {  // typed in capitals: the head keeps its case, the tail after the apostrophe does not
      out.append(in, afterFirst, headEnd - afterFirst);
      AppendLower(out, in, headEnd, end, locale);
    }
    i = end;
  }
  return ToUtf8(out);
}

std::string SystemLanguageName() {
  const icu::Locale& locale = Culture();
  const std::string_view language = locale.getLanguage();
  if (language.empty()) return "Unknown";
  icu::UnicodeString display;
  locale.getDisplayLanguage(icu::Locale::getEnglish(), display);
  std::string name = ToUtf8(display);
  // ICU answers with the code itself when it has no name for the language.
  if (name.empty() || name == language) return "Unknown";
  return name;
}

std::string_view TrimWhiteSpace(std::string_view s) {
  auto white = [](char32_t c, bool wellFormed) { return wellFormed && u_isUWhiteSpace(UChar32(c)); };
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    bool ok = false;
    char32_t c = NextCodePoint(s, next, &ok);
    if (!white(c, ok)) break;
    begin = next;
  }
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t start = std::max(begin, PreviousCharacterBoundary(s, end));
    std::size_t next = start;
    bool ok = false;
    char32_t c = NextCodePoint(s, next, &ok);
    if (next != end || !white(c, ok)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace vitrine::text
