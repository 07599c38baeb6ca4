#pragma once
// Locale tables: the text of one "<Language>_Locales" XML resource turned into key -> value.
//
//   LocaleTable table = LocalesParser::ParseXml(text, "German_Locales");  // throws LocalesError
//   table.at("Search");                                                    // "Suchen"
//
//   LocaleReading r = LocalesParser::Read(text, "German_Locales.xml");   // the table and what
//   for (const LocaleNote& n : r.notes) Report(n.text);                  // an author should know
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
#include <vector>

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

// Something an author should know about a table that parses. `text` is one line of valid
// UTF-8 starting like an error ("German_Locales.xml: line 7: ..."), keys quoted.
struct LocaleNote {
  enum class Severity { Error, Warning };
  Severity severity;
  int line;  // 0 when no line is known
  std::string text;
};

struct LocaleReading {
  LocaleTable table;
  // In document order:
  // - errors: a value that refers to what is never read (an external entity, an entity that
  //   only an external DTD could declare, an XInclude): the app shows nothing in its place;
  //   such a reference anywhere else in the table (an attribute, say) likewise;
  // - warnings: a key given again (naming both lines; the first entry is used), and a DOCTYPE
  //   naming an external DTD, which is never read.
  // Of each kind (keys given again, uses of what is never read) the first 20 are listed, and
  // one last note counts the rest.
  std::vector<LocaleNote> notes;
};

class LocalesParser {
 public:
  LocalesParser() = delete;

  // The whole table, or LocalesError and no table at all: text that is not a well-formed XML
  // document (the empty text included), or an entry without a Name attribute.
  // `resourceName` starts every error message.
  static LocaleTable ParseXml(std::string_view xml, std::string_view resourceName = "");
  // The same table (or the same LocalesError), with the notes above.
  static LocaleReading Read(std::string_view xml, std::string_view resourceName = "");
};

}  // namespace vitrine
