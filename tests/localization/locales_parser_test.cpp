/*
 * Checks how LocalesParser turns locale XML into a table of keys and texts, how it fails, and what
 * it tells an author about a file that parses. ParseXml returns the table or throws LocalesError,
 * never part of a table; Read returns the same table together with notes on repeated keys and
 * content that is never read. Most checks are rows of parameterized suites. GoogleTest needs
 * distinct test names within a suite and these are built from the what texts, so a new row needs
 * its own description.
 */
#include "localization/locales_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/log.h"
#include "support/testing.h"

namespace vitrine {
namespace {

// GoogleTest finds PrintTo by argument-dependent lookup and prints the description for a failing
// case instead of the raw bytes of the struct.
struct ParseCase {
  const char* what;
  const char* xml;
  // An empty table means the text parses and yields no entries; inputs that must throw belong in
  // FailCase.
  LocaleTable expected;
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }
};

class LocalesParserCases : public ::testing::TestWithParam<ParseCase> {};

// Compares whole tables, so an unexpected extra entry fails a case just as a missing one does.
TEST_P(LocalesParserCases, GivesTheTable) {
  EXPECT_EQ(LocalesParser::ParseXml(GetParam().xml), GetParam().expected) << GetParam().what;
}

// An entry is a LocaleResource directly under a Language, both in no namespace. White space is
// judged per text node: in "a<b>x</b> <i>y</i>" the lone blank is a node of its own and goes,
// giving "axy", while the blank in "<i> engine" shares its node with a word and stays. The first
// entry of a key wins even when its text is empty. The literal "\xC3\xA7" "ay" is split because a
// hex escape takes every hex digit that follows and would swallow the "a".
INSTANTIATE_TEST_SUITE_P(
    Entries, LocalesParserCases,
    ::testing::Values(
        ParseCase{"a root that is not Language, and no Language at all", "<Strings><A/></Strings>", {}},
        ParseCase{"Language elements without entries",
                  "<Root><Language/><Language><Other Name='x'/></Language></Root>", {}},
        ParseCase{"Language as the root", "<Language><LocaleResource Name='a'><Value>1</Value></LocaleResource></Language>",
                  {{"a", "1"}}},
        ParseCase{"Language anywhere, at any depth",
                  "<R><X><Language><LocaleResource Name='deep'><Value>d</Value></LocaleResource></Language></X>"
                  "<Language><LocaleResource Name='top'><Value>t</Value></LocaleResource></Language></R>",
                  {{"deep", "d"}, {"top", "t"}}},
        ParseCase{"an entry that is not a direct child of Language is not an entry",
                  "<Language><Group><LocaleResource Name='grandchild'><Value>g</Value></LocaleResource></Group>"
                  "</Language>",
                  {}},
        ParseCase{"an entry directly under another root is not an entry",
                  "<Root><LocaleResource Name='stray'><Value>s</Value></LocaleResource></Root>", {}},
        ParseCase{"a padded Name and the bare word are one key; the first wins",
                  "<Language><LocaleResource Name='  Search \t'><Value>first</Value></LocaleResource>"
                  "<LocaleResource Name='Search'><Value>second</Value></LocaleResource></Language>",
                  {{"Search", "first"}}},
        ParseCase{"Unicode white space around the Name is trimmed, inner space kept",
                  "<Language><LocaleResource Name='\xC2\xA0\xE3\x80\x80Go on\xE2\x80\xA8'><Value>v</Value>"
                  "</LocaleResource></Language>",
                  {{"Go on", "v"}}},
        ParseCase{"keys that differ in case are two entries",
                  "<Language><LocaleResource Name='Key'><Value>upper</Value></LocaleResource>"
                  "<LocaleResource Name='key'><Value>lower</Value></LocaleResource></Language>",
                  {{"Key", "upper"}, {"key", "lower"}}},
        ParseCase{"an empty or white-space Name skips the entry, even with a Value",
                  "<Language><LocaleResource Name=''><Value>a</Value></LocaleResource>"
                  "<LocaleResource Name='   '><Value>b</Value></LocaleResource></Language>",
                  {}},
        ParseCase{"the first entry of a key stays even when its Value is missing",
                  "<Language><LocaleResource Name='k'/><LocaleResource Name='k'><Value>text</Value>"
                  "</LocaleResource></Language>",
                  {{"k", ""}}},
        ParseCase{"the first entry of a key stays even when its Value is empty",
                  "<Language><LocaleResource Name='k'><Value/></LocaleResource><LocaleResource Name='k'>"
                  "<Value>text</Value></LocaleResource></Language>",
                  {{"k", ""}}},
        ParseCase{"a Value of white space only is empty",
                  "<Language><LocaleResource Name='k'><Value> \n\t </Value></LocaleResource></Language>",
                  {{"k", ""}}},
        ParseCase{"spaces and line breaks around other text are kept",
                  "<Language><LocaleResource Name='k'><Value>\n  Two words \n</Value></LocaleResource></Language>",
                  {{"k", "\n  Two words \n"}}},
        ParseCase{"nested elements run together without markup",
                  "<Language><LocaleResource Name='k'><Value>Old <b>steam</b><i> engine<u>s</u></i></Value>"
                  "</LocaleResource></Language>",
                  {{"k", "Old steam engines"}}},
        ParseCase{"a blank between two elements is a white-space-only node and is dropped",
                  "<Language><LocaleResource Name='k'><Value>a<b>x</b> <i>y</i></Value>"
                  "</LocaleResource></Language>",
                  {{"k", "axy"}}},
        ParseCase{"white space only between nested elements is dropped",
                  "<Language><LocaleResource Name='k'><Value>\n  <b>A</b>\n  <i>B</i>\n</Value>"
                  "</LocaleResource></Language>",
                  {{"k", "AB"}}},
        ParseCase{"only the first Value counts",
                  "<Language><LocaleResource Name='k'><Note>n</Note><Value>one</Value><Value>two</Value>"
                  "</LocaleResource></Language>",
                  {{"k", "one"}}},
        ParseCase{"character and entity references are resolved",
                  "<!DOCTYPE Language [<!ENTITY app 'Vitrine'>]><Language><LocaleResource Name='&#75;'>"
                  "<Value>&app; &amp; &#xE7;ay &lt;3</Value></LocaleResource></Language>",
                  {{"K", "Vitrine & \xC3\xA7" "ay <3"}}},
        ParseCase{"CDATA is text", "<Language><LocaleResource Name='k'><Value><![CDATA[<b>raw</b>]]></Value>"
                                   "</LocaleResource></Language>",
                  {{"k", "<b>raw</b>"}}},
        ParseCase{"comments, processing instructions and other attributes are ignored",
                  "<?xml version='1.0'?><!-- header --><Language id='en'><?pi data?><LocaleResource Name='k' "
                  "Extra='x'><!-- c --><Value>v<!-- c -->w</Value></LocaleResource></Language>",
                  {{"k", "vw"}}},
        ParseCase{"names in a namespace do not match",
                  "<Language xmlns='urn:x'><LocaleResource Name='k'><Value>v</Value></LocaleResource></Language>",
                  {}},
        ParseCase{"a Value in a namespace does not count",
                  "<Language xmlns:p='urn:p'><LocaleResource Name='k'><p:Value>ns</p:Value></LocaleResource>"
                  "</Language>",
                  {{"k", ""}}},
        ParseCase{"a namespaced Name attribute is not the Name",
                  "<Language xmlns:p='urn:p'><LocaleResource Name='plain' p:Name='other'><Value>v</Value>"
                  "</LocaleResource></Language>",
                  {{"plain", "v"}}},
        ParseCase{"names match case-sensitively",
                  "<language><LocaleResource Name='a'/></language><!-- --><?x?>", {}}),
    vitrine::testing::NameFrom(&ParseCase::what));

// Names and Values follow different rules: the same U+00A0 is trimmed from around a Name, as one
// of the cases above shows, but counts as content in a Value.
TEST(LocalesParser, ValueKeepsNonBreakingSpaceAsText) {
  // Only XML white space is insignificant; U+00A0 is a character like any other.
  auto table = LocalesParser::ParseXml("<Language><LocaleResource Name='k'><Value>\xC2\xA0</Value>"
                                       "</LocaleResource></Language>");
  EXPECT_EQ(table.at("k"), "\xC2\xA0");
}

struct FailCase {
  const char* what;
  const char* xml;
  // Matched anywhere in the message, so the wording around it may change without breaking the
  // case.
  const char* fragment;  // must appear in the message
  friend void PrintTo(const FailCase& c, std::ostream* os) { *os << c.what; }
};

class LocalesParserFailures : public ::testing::TestWithParam<FailCase> {};

// The try block catches LocalesError alone. Any other exception type leaves the test body and
// GoogleTest reports it as a failure.
TEST_P(LocalesParserFailures, FailWholeWithTheResourceNamed) {
  try {
    LocalesParser::ParseXml(GetParam().xml, "German_Locales");
    // FAIL returns from the test at once, so a text that parses by mistake is reported with its
    // description.
    FAIL() << GetParam().what << ": no error";
  } catch (const LocalesError& e) {
    const std::string message = e.what();
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(message.rfind("German_Locales: ", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().fragment), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LocalesParserFailures,
    ::testing::Values(
        FailCase{"the empty text", "", "empty"},
        FailCase{"not XML at all", "Search=Suchen", "line 1"},
        FailCase{"an unclosed element on line 3", "<Language>\n<LocaleResource Name='a'>\n<Value>x</Language>", "line 3"},
        FailCase{"two roots", "<Language/><Language/>", "line 1"},
        FailCase{"an undefined entity", "<Language><LocaleResource Name='a'><Value>&nope;</Value>"
                                        "</LocaleResource></Language>", "line 1"},
        // The valid entries before the broken one must not come back as a partial table.
        FailCase{"an entry without Name after good ones",
                 "<Language><LocaleResource Name='a'><Value>1</Value></LocaleResource>"
                 "<LocaleResource Name='b'><Value>2</Value></LocaleResource>"
                 "<LocaleResource><Value>3</Value></LocaleResource></Language>",
                 "entry 3"}),
    vitrine::testing::NameFrom(&FailCase::what));

TEST(LocalesParser, ErrorsCarryTheLine) {
  try {
    LocalesParser::ParseXml("<Language>\n<A>\n</B>\n</Language>");
    FAIL();
  } catch (const LocalesError& e) {
    EXPECT_EQ(e.Line(), 3);
    EXPECT_EQ(std::string(e.what()).rfind("line 3: ", 0), 0u) << e.what();  // no name given
  }
}

// Two outcomes pass. Either the entity expands to nothing and the brackets around it remain, or
// the parse throws LocalesError. If the file were read, its content would stand between the
// brackets and the comparison would fail.
TEST(LocalesParser, NeverReadsExternalEntities) {
  // A table must never pull in files: an external entity stays unread (or fails the parse).
  const std::string xml = "<!DOCTYPE Language [<!ENTITY secret SYSTEM 'file:///etc/hostname'>]>"
                          "<Language><LocaleResource Name='k'><Value>[&secret;]</Value></LocaleResource></Language>";
  try {
    auto table = LocalesParser::ParseXml(xml);
    EXPECT_EQ(table.at("k"), "[]");
  } catch (const LocalesError&) {
    SUCCEED();
  }
}

// ---- what an author should know about a table that parses -------------------------------

struct NoteCase {
  const char* what;
  // A std::string rather than a literal, because some cases build inputs of many thousands of
  // bytes at run time.
  std::string xml;
  struct Expected {
    LocaleNote::Severity severity;
    // Zero stands for a note about the document as a whole, whose text then carries no line part.
    int line;
    std::string fragment;
  };
  // Compared index by index, so the order is part of what a case expects.
  std::vector<Expected> notes;
};

void PrintTo(const NoteCase& c, std::ostream* out) { *out << c.what; }

class LocaleNotes : public ::testing::TestWithParam<NoteCase> {};

// Reads each text through both entry points, then compares the notes one by one with the expected
// severity, line and fragment.
TEST_P(LocaleNotes, AreReportedInOrderAsOneLineEach) {
  const NoteCase& c = GetParam();
  LocaleReading reading = LocalesParser::Read(c.xml, "German_Locales.xml");
  // Collecting notes must not alter the result: both calls have to give the same table, even where
  // a value uses something that is never read.
  EXPECT_EQ(reading.table, LocalesParser::ParseXml(c.xml));
  // Has to be an ASSERT, since the loop indexes reading.notes by the expected count and would run
  // past the end of a shorter list.
  ASSERT_EQ(reading.notes.size(), c.notes.size());
  for (std::size_t i = 0; i < c.notes.size(); ++i) {
    const LocaleNote& got = reading.notes[i];
    EXPECT_EQ(got.severity, c.notes[i].severity) << got.text;
    EXPECT_EQ(got.line, c.notes[i].line) << got.text;
    const std::string start = "German_Locales.xml: " + (got.line ? "line " + std::to_string(got.line) + ": " : "");
    EXPECT_EQ(got.text.rfind(start, 0), 0u) << got.text;
    EXPECT_NE(got.text.find(c.notes[i].fragment), std::string::npos) << got.text;
    // The limit of 1,048,576 lies far above the length of a note, so shortening cannot explain a
    // difference; equality means Excerpt found nothing in the text to change.
    EXPECT_EQ(log::Excerpt(got.text, 1 << 20), got.text) << "not one clean line";
    // The bound also holds for the case whose key is 50,000 bytes long, which is why a key has to
    // be shortened before it is quoted.
    EXPECT_LT(got.text.size(), 600u);
  }
}

constexpr auto kError = LocaleNote::Severity::Error;
constexpr auto kWarning = LocaleNote::Severity::Warning;

INSTANTIATE_TEST_SUITE_P(
    Notes, LocaleNotes,
    ::testing::Values(
        NoteCase{"a clean table", "<Language><LocaleResource Name='a'><Value>1</Value></LocaleResource></Language>", {}},
        NoteCase{"a key given again names both lines",
                 "<Language>\n<LocaleResource Name='Back'><Value>1</Value></LocaleResource>\n"
                 "<LocaleResource Name='Other'/>\n<LocaleResource Name=' Back '><Value>2</Value></LocaleResource>"
                 "\n</Language>",
                 {{kWarning, 4, "key \"Back\" is given again (first on line 2)"}}},
        NoteCase{"a huge key given again is quoted, not echoed whole",
                 "<Language><LocaleResource Name='" + std::string(50'000, 'k') + "'/><LocaleResource Name='" +
                     std::string(50'000, 'k') + "'/></Language>",
                 {{kWarning, 1, "bytes in all"}}},
        NoteCase{"an external entity in a value",
                 "<!DOCTYPE Language [<!ENTITY logo SYSTEM 'logo.txt'>]>\n<Language>\n"
                 "<LocaleResource Name='Title'><Value>[&logo;]</Value></LocaleResource></Language>",
                 {{kError, 3, "the value of \"Title\" uses the external entity \"logo\", which is never read"}}},
        NoteCase{"an entity only the external DTD could declare",
                 "<!DOCTYPE Language SYSTEM 'terms.dtd'>\n<Language>\n"
                 "<LocaleResource Name='Title'><Value>&product;</Value></LocaleResource></Language>",
                 {{kWarning, 0, "external DTD \"terms.dtd\", which is never read"},
                  {kError, 3, "the value of \"Title\" uses the entity \"product\", which nothing read here declares"}}},
        NoteCase{"an XInclude in a value",
                 "<Language xmlns:xi='http://www.w3.org/2001/XInclude'>\n<LocaleResource Name='Hint'>\n"
                 "<Value><xi:include href='hint.txt' parse='text'/></Value></LocaleResource></Language>",
                 {{kError, 3, "the value of \"Hint\" uses an XInclude of \"hint.txt\", which is never performed"}}},
        NoteCase{"an entity the DTD might declare in a Name",
                 "<!DOCTYPE Language SYSTEM 'terms.dtd'>\n<Language>\n"
                 "<LocaleResource Name='Key&suffix;'><Value>v</Value></LocaleResource></Language>",
                 {{kWarning, 0, "terms.dtd"}, {kError, 3, "an attribute value uses the entity \"suffix\""}}},
        NoteCase{"a problem repeated without end is named 20 times and then counted",
                 "<!DOCTYPE Language [<!ENTITY x SYSTEM 'x.txt'>]><Language>\n" +
                     [] {
                       std::string entries;
                       for (int i = 0; i < 5'000; ++i) entries += "<LocaleResource Name='k'><Value>&x;</Value></LocaleResource>\n";
                       return entries;
                     }() + "</Language>",
                 [] {
                   // Entries on lines 2 to 5001; the ones after the first are skipped, and so
                   // are their values, which the table then names as a whole.
                   std::vector<NoteCase::Expected> notes;
                   // The first entry is the one that is kept, so it has no repeat warning and its
                   // entity note can name the key.
                   notes.push_back({kError, 2, "the value of \"k\" uses the external entity \"x\""});
                   for (int line = 3; line <= 22; ++line) {
                     notes.push_back({kWarning, line, "\"k\" is given again (first on line 2)"});
                     if (line <= 21) notes.push_back({kError, line, "the table uses the external entity \"x\""});
                   }
                   notes.push_back({kWarning, 0, "4979 more keys given again are not listed"});
                   notes.push_back({kError, 0, "4980 more uses of what is never read are not listed"});
                   return notes;
                 }()}),
    vitrine::testing::NameFrom(&NoteCase::what));

}  // namespace
}  // namespace vitrine
