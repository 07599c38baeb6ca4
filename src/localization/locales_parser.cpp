#include "localization/locales_parser.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>

#include "platform/log/log.h"
#include "platform/xml/xml.h"

namespace vitrine {
namespace {

// Unicode White_Space: what a key loses at both ends.
bool IsUnicodeWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The code point starting at s[i] and its length in bytes; a malformed byte reads as itself
// (length 1), which is never white space above 0x7F, so malformed text is never cut.
char32_t DecodeAt(std::string_view s, std::size_t i, std::size_t* length) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) {
    *length = 1;
    return 0xFFFD;
  }
  char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) {
      *length = 1;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  *length = n;
  return cp;
}

std::string_view TrimUnicodeWhiteSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t n = 0;
    if (!IsUnicodeWhiteSpace(DecodeAt(s, begin, &n))) break;
    begin += n;
  }
  // From the end: step back over continuation bytes to the start of the last code point.
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4)
      --start;
    std::size_t n = 0;
    char32_t c = DecodeAt(s, start, &n);
    if (start + n != end || !IsUnicodeWhiteSpace(c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::string Prefix(std::string_view name) {
  return name.empty() ? std::string() : std::string(name) + ": ";
}

std::string Located(std::string_view name, int line, const std::string& what) {
  return Prefix(name) + (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + what;
}

std::string WhatIsUnread(const xml::Unread& u) {
  switch (u.kind) {
    case xml::Unread::Kind::ExternalEntity:
      return "the external entity " + log::Quote(u.name) + ", which is never read";
    case xml::Unread::Kind::UndeclaredEntity:
      return "the entity " + log::Quote(u.name) +
             ", which nothing read here declares (an external DTD is never read)";
    case xml::Unread::Kind::Inclusion:
      return "an XInclude of " + log::Quote(u.name) + ", which is never performed";
  }
  return {};
}

constexpr std::size_t kNotesPerKind = 20;

using UnreadKey = std::tuple<int, int, std::string>;
UnreadKey KeyOf(const xml::Unread& u) { return {u.line, int(u.kind), u.name}; }

// The table, and the notes when `notes` is given (the app itself asks for none).
LocaleTable ReadTable(std::string_view text, std::string_view resourceName, std::vector<LocaleNote>* notes) {
  xml::Document doc = [&] {
    try {
      return xml::Document::Parse(text, resourceName);
    } catch (const xml::ParseError& e) {
      throw LocalesError(e.what(), e.Line());  // already "NAME: line N: ..."
    }
  }();

  LocaleTable table;
  std::unordered_map<std::string, int> firstLine;  // with notes only
  std::multiset<UnreadKey> reported;
  const auto note = [&](LocaleNote::Severity severity, int line, const std::string& what) {
    notes->push_back({severity, line, Located(resourceName, line, what)});
  };
  // A table can repeat a problem without end; the first few of each kind are named.
  std::size_t repeats = 0, unread = 0;
  const auto listed = [](std::size_t& count) { return ++count <= kNotesPerKind; };
  if (notes) {
    if (std::optional<std::string> dtd = doc.ExternalDtd())
      note(LocaleNote::Severity::Warning, 0,
           "the DOCTYPE names the external DTD " + log::Quote(*dtd) + ", which is never read: nothing it declares applies");
  }

  // One selection for the whole document; entries come back in document order.
  const std::vector<xml::Element> entries = doc.Select("//Language/LocaleResource");
  table.reserve(entries.size());
  std::size_t index = 0;
  for (const xml::Element& entry : entries) {
    ++index;
    std::optional<std::string> name = entry.Attribute("Name");
    if (!name)
      throw LocalesError(Prefix(resourceName) + "LocaleResource entry " + std::to_string(index) +
                             " (in document order) has no Name attribute",
                         0);
    // Trimmed in place: the attribute's own string becomes the key, with no further copy.
    const std::string_view trimmed = TrimUnicodeWhiteSpace(*name);
    if (trimmed.empty()) continue;
    const std::size_t begin = std::size_t(trimmed.data() - name->data()), length = trimmed.size();
    name->erase(begin + length);
    name->erase(0, begin);
    if (notes) {
      auto [first, fresh] = firstLine.try_emplace(*name, entry.Line());
      if (!fresh && listed(repeats))
        note(LocaleNote::Severity::Warning, entry.Line(),
             "key " + log::Quote(*name) + " is given again (first on line " + std::to_string(first->second) +
                 "); only the first entry is used");
    }
    auto [it, added] = table.try_emplace(std::move(*name));
    if (!added) continue;  // the first entry with a key wins
    if (std::optional<xml::Element> value = entry.FirstChild("Value")) {
      // Text nodes made only of white space are insignificant and dropped, wherever they
      // stand: a Value holding nothing else is "", and blanks between its elements vanish.
      it->second = value->SignificantText();
      if (notes) {
        for (const xml::Unread& u : value->UnreadContent()) {
          reported.insert(KeyOf(u));
          if (listed(unread))
            note(LocaleNote::Severity::Error, u.line,
                 "the value of " + log::Quote(it->first) + " uses " + WhatIsUnread(u) +
                     ": the app shows nothing in its place");
        }
      }
    }
  }
  if (notes) {
    // What is never read outside the values above still changes what the table says.
    for (const xml::Unread& u : doc.UnreadReferences()) {
      if (auto found = reported.find(KeyOf(u)); found != reported.end()) {
        reported.erase(found);
        continue;
      }
      if (listed(unread))
        note(LocaleNote::Severity::Error, u.line,
             std::string(u.inAttribute ? "an attribute value" : "the table") + " uses " + WhatIsUnread(u) +
                 ": it reads as nothing there");
    }
    std::stable_sort(notes->begin(), notes->end(),
                     [](const LocaleNote& a, const LocaleNote& b) { return a.line < b.line; });
    if (repeats > kNotesPerKind)
      note(LocaleNote::Severity::Warning, 0,
           std::to_string(repeats - kNotesPerKind) + " more keys given again are not listed");
    if (unread > kNotesPerKind)
      note(LocaleNote::Severity::Error, 0,
           std::to_string(unread - kNotesPerKind) + " more uses of what is never read are not listed");
  }
  return table;
}

}  // namespace

LocaleTable LocalesParser::ParseXml(std::string_view text, std::string_view resourceName) {
  return ReadTable(text, resourceName, nullptr);
}

LocaleReading LocalesParser::Read(std::string_view text, std::string_view resourceName) {
  LocaleReading reading;
  reading.table = ReadTable(text, resourceName, &reading.notes);
  return reading;
}

}  // namespace vitrine
