#pragma once
// Locale tables: the text of one "<Language>_Locales" XML resource turned into key -> value.
//
//   LocaleTable table = LocalesParser::ParseXml(text, "German_Locales");  // throws LocalesError
//   table.at("Search");                                                    // "Suchen"
//
// Entries are the LocaleResource elements whose parent is a Language element (anywhere in the
// document, in no namespace), in document order:
//   <Language><LocaleResource Name=" Search "><Value>Suchen</Value></LocaleResource></Language>
// - key: the Name attribute with Unicode white space trimmed at both ends; required;
// - value: all text below the first Value child (references resolved, markup dropped, not
//   trimmed; white-space-only text reads as ""); "" without a Value child;
// - an empty key is skipped; a repeated key is skipped (the first entry wins).
// Keys compare exactly (case-sensitive).
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vitrine {

using LocaleTable = std::unordered_map<std::string, std::string>;

// Why a locale resource could not be read. what() starts with the resource name when one was
// given ("German_Locales: line 3: ..."); Line() is 0 when no line is known.
class LocalesError : public std::runtime_error {
 public:
  LocalesError(const std::string& message, int line) : std::runtime_error(message), line_(line) {}
  int Line() const { return line_; }

 private:
  int line_;
};

class LocalesParser {
 public:
  LocalesParser() = delete;

  // The whole table, or LocalesError and no table at all: text that is not a well-formed XML
  // document (the empty text included), or an entry without a Name attribute.
  // `resourceName` starts every error message.
  static LocaleTable ParseXml(std::string_view xml, std::string_view resourceName = "");
};

}  // namespace vitrine
