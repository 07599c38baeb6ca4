// The XML reader together with the locale parser: any bytes give a table with notes or one
// error, every message is one bounded line of valid UTF-8, and the document views agree with
// what the parse promised (time and memory per input stay bounded by the expansion limit).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "localization/locales_parser.h"
#include "platform/log/log.h"
#include "platform/xml/xml.h"

namespace {

constexpr std::size_t kMaxMessage = 1024;

void CheckMessage(const std::string& text, std::string_view input) {
  if (text.empty() || text.size() > kMaxMessage) std::abort();
  if (vitrine::log::Excerpt(text, 1 << 20) != text) std::abort();  // not one clean line
  // The library's advice about its options, unless the input itself holds the words.
  if (text.find("XML_PARSE") != std::string::npos && input.find("XML_PARSE") == std::string_view::npos)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t budget = std::max<std::size_t>(std::size_t{1} << 20, 10 * size);
  try {
    vitrine::LocaleReading reading = vitrine::LocalesParser::Read(text, "Fuzz_Locales.xml");
    for (const vitrine::LocaleNote& note : reading.notes) CheckMessage(note.text, text);
    std::size_t total = 0;
    for (const auto& [key, value] : reading.table) {
      if (key.empty()) std::abort();
      total += key.size() + value.size();
    }
    // Keys and values come from the text and what its entities add, nothing more.
    if (total > size + budget) std::abort();
  } catch (const vitrine::LocalesError& e) {
    CheckMessage(e.what(), text);
    return 0;
  }
  // The document as a whole: every element's text, attributes and what it never gets.
  vitrine::xml::Document doc = vitrine::xml::Document::Parse(text, "fuzz.xml");
  std::size_t total = 0;
  for (const vitrine::xml::Element& e : doc.Select("//*")) {
    total += e.SignificantText().size();
    if (auto name = e.Attribute("Name")) total += name->size();
    for (const vitrine::xml::Unread& u : e.UnreadContent())
      if (u.line < 0) std::abort();
    if (total > 64 * (size + budget)) break;  // nested elements repeat their text; stop early
  }
  for (const vitrine::xml::Unread& u : doc.UnreadReferences())
    if (u.line < 0) std::abort();
  return 0;
}
