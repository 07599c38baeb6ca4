#include "localization/locales_parser.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>

#include "platform/log/log.h"
#include "platform/text/text.h"
#include "platform/xml/xml.h"

namespace vitrine {
namespace {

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
    const std::string_view trimmed = text::TrimWhiteSpace(*name);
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
