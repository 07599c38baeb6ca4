#pragma once
// Culture-aware text: the culture in use, case conversions under it, title case and the
// system language's name. All strings are UTF-8; malformed bytes read as U+FFFD.
//
//   text::SetCultureOverride("tr");                 // from --culture; "" = follow the environment
//   std::string keyword = text::ToTitleCase(input); // "istanbul" -> "İstanbul" under Turkish
//   std::string name = text::SystemLanguageName();  // "Turkish"
//
// The culture comes from the environment (LC_ALL, then LC_MESSAGES, then LANG; the first that
// is set and not empty), read on first use and again whenever the override is set or cleared.
// "C" and "POSIX" (with or without a codeset) give "en_US_POSIX". The resolved culture also
// becomes ICU's default locale, so that any other ICU service in the process agrees with it.
// Main thread only, like the rest of the engine.
#include <string>
#include <string_view>

namespace vitrine::text {

// ICU name of the culture in use, such as "tr_TR", "de_DE" or "en_US_POSIX".
std::string CurrentCulture();

// Uses `name` ("tr", "de_DE", "pt-BR") as the culture instead of the environment's; "" goes
// back to the environment. A name ICU cannot read is refused with a warning and changes nothing.
void SetCultureOverride(std::string_view name);

// Whole-string case conversions under the current culture (Turkish: "I" -> "ı", "i" -> "İ").
// The result may differ in length from the input ("ß" -> "SS").
std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);

// Title case as the search keyword uses it, under the current culture:
// - A word begins at a letter that is not already part of a word and runs up to the next
//   separator: white space, line and paragraph separators, control and format characters,
//   punctuation and symbols. Digits, combining marks and other characters continue a word but
//   never begin one, so "3d" gives "3D".
// - Its first letter is put in upper case. The rest is put in lower case when the word holds a
//   lower-case letter (the first one included), and kept as typed otherwise ("STEAM" stays).
// - An apostrophe (U+0027) continues a word but divides it for that rule: the part up to and
//   including the first apostrophe follows the rule on its own, and everything after that
//   apostrophe is put in lower case ("o'neil" -> "O'neil", "DON'T" -> "DON't").
// - Everything outside words is copied unchanged.
std::string ToTitleCase(std::string_view s);

// The text without the Unicode White_Space characters at either end (space, tab, line breaks,
// no-break and ideographic spaces, ...; not U+200B, which is a format character). Bytes that are
// not UTF-8 are never white space: an overlong form of a space stays.
std::string_view TrimWhiteSpace(std::string_view s);

// English name of the current culture's language: "English", "German", "Turkish", ...;
// "Unknown" when the culture names no language ICU knows. "en_US_POSIX" (the C locale) is
// English.
std::string SystemLanguageName();

}  // namespace vitrine::text
