/*
 * Feeds small documents, written as strings, to Document::Parse and checks either the ParseError
 * or the tree that comes back. A refusal is judged by its line number and by its message, which
 * has to stay short, printable and free of the underlying parser's wording. A tree is read through
 * Element handles, reached from the root or through Select, that belong to their Document. Further
 * tests hold the reader to its limits on entity expansion and nesting, and to leaving external
 * files unread while still listing what it did not follow. The tests are independent of each
 * other; they share only small helpers and one sample text.
 */
#include "platform/xml/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/log.h"
#include "support/testing.h"

namespace vitrine::xml {
namespace {

}  // namespace

// Must stand in vitrine::xml itself, outside the unnamed namespace: GoogleTest finds it by
// argument-dependent lookup on Unread, which does not look into unnamed namespaces. It makes a
// failed comparison of Unread lists readable.
void PrintTo(const Unread& u, std::ostream* out) {
  *out << "{kind " << int(u.kind) << ", \"" << u.name << "\", line " << u.line << (u.inAttribute ? ", in an attribute}" : "}");
}

namespace {

// Turns a selection into a list that can be compared in one go. An element without an id shows as
// "?", so it still takes its place in the order.
std::vector<std::string> Ids(const std::vector<Element>& elements) {
  std::vector<std::string> out;
  for (const Element& e : elements) out.push_back(e.Attribute("id").value_or("?"));
  return out;
}

// ---- refusing what is not well-formed ----------------------------------------------------

TEST(XmlParse, EmptyTextIsRefusedWithALine) {
  try {
    Document::Parse("", "empty.xml");
    FAIL() << "the empty text parsed";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.Line(), 1);
    // rfind with position 0 tests for a prefix: it can only match at the very start, and 0 means
    // that it did.
    EXPECT_EQ(std::string(e.what()).rfind("empty.xml: line 1: ", 0), 0u) << e.what();
  }
  EXPECT_THROW(Document::Parse("  \n "), ParseError);
}

struct Malformed {
  const char* what;
  std::string text;
  int line;
};

TEST(XmlParse, MalformedTextsAreRefusedAtTheirLine) {
  const Malformed cases[] = {
      {"unclosed tag", "<a>\n<b>\n</a>", 3},
      {"two roots", "<a/>\n<b/>", 2},
      {"undefined entity", "<a>\n&nope;</a>", 2},
      {"control character", "<a>\n\x01</a>", 2},
      {"malformed UTF-8", "<a>\n\xFF</a>", 2},
      {"attribute without quotes", "<a>\n<b c=d/></a>", 2},
      {"attribute given twice", "<a\n b='1' b='2'/>", 2},
      {"undeclared prefix", "<a>\n<p:b/></a>", 2},
      {"text before the root", "x<a/>", 1},
      {"byte-order mark against the declaration",
       "\xEF\xBB\xBF<?xml version='1.0' encoding='iso-8859-1'?><a>\xC3\xA9</a>", 1},
  };
  // A case that parses is recorded with ADD_FAILURE, which does not leave the test, so the
  // remaining cases still run.
  for (const Malformed& c : cases) {
    try {
      Document::Parse(c.text, "bad.xml");
      ADD_FAILURE() << c.what << ": parsed";
    } catch (const ParseError& e) {
      EXPECT_EQ(e.Line(), c.line) << c.what << ": " << e.what();
      const std::string prefix = "bad.xml: line " + std::to_string(c.line) + ": ";
      EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << c.what << ": " << e.what();
    }
  }
}

// Without a document name the message has no empty prefix or stray colon in front of the line.
TEST(XmlParse, MessageWithoutANameStartsAtTheLine) {
  try {
    Document::Parse("<a>\n<b>\n</a>");
    FAIL();
  } catch (const ParseError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("line 3: ", 0), 0u) << e.what();
  }
}

// A message is one line of valid UTF-8 when the log's own escaping leaves it as it is.
bool OneCleanLine(const std::string& text) { return log::Excerpt(text, 1 << 20) == text; }

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(XmlParse, MessagesAreOneLineOfValidUtf8InOurOwnWords) {
  struct Case {
    const char* what;
    std::string text;
    int line;
    const char* fragment;
  };
  // The entity alone is 200 deep and the document around it 101, both under the limit of 256. Only
  // where the entity is expanded do they add up to 301, so depth has to be counted across the
  // expansion.
  const std::string deepEntity = "<!DOCTYPE r [<!ENTITY d '" + Repeat("<x>", 200) + Repeat("</x>", 200) + "'>]>";
  const Case cases[] = {
      // The parser's own message holds a line break and the raw bytes.
      {"bytes that are not UTF-8", "<a>\n<b>\xFF\xFE\x01</b></a>", 2, "not valid UTF-8"},
      // The parser's own message advises an option no author can set.
      {"nesting past the limit", Repeat("<a>", 300) + Repeat("</a>", 300), 1, "nested more than 256 deep"},
      {"nesting past the limit through an entity", deepEntity + "<r>\n" + Repeat("<y>", 100) + "&d;" +
           Repeat("</y>", 100) + "</r>", 2, "nested more than 256 deep"},
      {"a mismatched end tag names both elements", "<a\xC3\xA9>\n</b>", 2,
       "end tag \"b\" does not close the element \"a\xC3\xA9\" opened on line 1"},
      {"an undeclared entity with a name of 20,000 characters", "<a>&" + std::string(20'000, 'n') + ";</a>", 1,
       "is not declared"},
      {"a control character", "<a>\n\x01</a>", 2, "U+0001"},
  };
  for (const Case& c : cases) {
    try {
      Document::Parse(c.text, "bad.xml");
      ADD_FAILURE() << c.what << ": parsed";
    } catch (const ParseError& e) {
      const std::string message = e.what();
      // The message itself may be what is broken, so it goes through Excerpt before it is printed
      // in a failure.
      EXPECT_EQ(e.Line(), c.line) << c.what << ": " << log::Excerpt(message);
      EXPECT_TRUE(OneCleanLine(message)) << c.what << ": " << log::Excerpt(message);
      EXPECT_NE(message.find(c.fragment), std::string::npos) << c.what << ": " << log::Excerpt(message);
      // Names that start like this are the underlying parser's options, which mean nothing to the
      // author of a document.
      EXPECT_EQ(message.find("XML_PARSE"), std::string::npos) << c.what << ": " << message;
      // Bounds the length even where the text supplies a name of 20,000 characters, which
      // therefore has to be cut.
      EXPECT_LT(message.size(), 400u) << c.what;
    }
  }
}

TEST(XmlParse, ErrorsAreCollectedNotPrinted) {
  ::testing::internal::CaptureStderr();
  // The exception is the only report of an error; anything on stderr would be the underlying
  // parser speaking for itself.
  EXPECT_THROW(Document::Parse("<a><b></a>"), ParseError);
  EXPECT_THROW(Document::Parse("<a>&nope;</a>"), ParseError);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// ---- safety ------------------------------------------------------------------------------

TEST(XmlSafety, ExternalEntitiesAndDtdsAreNeverRead) {
  // The files really exist and hold a marker text, so a reader that followed any of the references
  // below would bring the marker into view.
  testing::TempDir dir;
  const std::string secret = "TOP-SECRET-7431";
  const std::string text = dir.Write("secret.txt", secret).string();
  // Reading this DTD would declare the entity leak, so the marker would appear wherever a document
  // uses that entity.
  const std::string dtd = dir.Write("secret.dtd", "<!ENTITY leak '" + secret + "'>").string();
  const std::string documents[] = {
      "<!DOCTYPE r [<!ENTITY s SYSTEM 'file://" + text + "'>]><r>&s;</r>",
      "<!DOCTYPE r [<!ENTITY s SYSTEM '" + text + "'>]><r>&s;</r>",
      "<!DOCTYPE r [<!ENTITY s SYSTEM 'secret.txt'>]><r>&s;</r>",
      "<!DOCTYPE r [<!ENTITY s PUBLIC '-//x//y' 'file://" + text + "'>]><r><v>&s;</v></r>",
      "<!DOCTYPE r [<!ENTITY s SYSTEM 'file://" + text + "'>]><r a='&s;'/>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM 'file://" + dtd + "'> %p;]><r>&leak;</r>",
      "<!DOCTYPE r SYSTEM 'file://" + dtd + "'><r a='x'>&leak;</r>",
      "<r xmlns:xi='http://www.w3.org/2001/XInclude'><xi:include href='file://" + text +
          "' parse='text'/></r>",
  };
  for (const std::string& doc : documents) {
    // Both outcomes are allowed, a document read without the reference or a refusal. What counts
    // is that the marker shows up neither in the tree nor in the message.
    try {
      Document parsed = Document::Parse(doc, "probe.xml");
      std::string seen = parsed.Root().TextContent();
      // TextContent leaves attribute values out, so the one attribute these documents use is added
      // for each element.
      for (const Element& e : parsed.Select("//*")) seen += e.Attribute("a").value_or("");
      EXPECT_EQ(seen.find(secret), std::string::npos) << doc;
    } catch (const ParseError& e) {
      EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos) << e.what();
    }
  }
}

// Each level uses the one below it ten times, so ten levels turn three letters into thirty billion
// from a text of about a kilobyte. The test ends quickly only if the expansion is stopped on the
// way.
TEST(XmlSafety, BillionLaughsIsRefused) {
  std::string doc = "<!DOCTYPE lolz [<!ENTITY lol0 'lol'>";
  for (int i = 1; i <= 10; ++i) {
    doc += "<!ENTITY lol" + std::to_string(i) + " '";
    for (int j = 0; j < 10; ++j) doc += "&lol" + std::to_string(i - 1) + ";";
    doc += "'>";
  }
  doc += "]><lolz>&lol10;</lolz>";
  EXPECT_THROW(Document::Parse(doc, "lolz.xml"), ParseError);
}

TEST(XmlSafety, QuadraticBlowupIsRefused) {
  // One large entity used many times: each use is cheap to write, and expanding them all
  // would build a quarter of a gigabyte.
  std::string doc = "<!DOCTYPE r [<!ENTITY big '" + std::string(50'000, 'x') + "'>]><r>";
  // There is no nesting here, so a limit on depth alone would not catch it. The text itself is
  // only about 75 KB: 50,000 for the entity and 5 for each use.
  for (int i = 0; i < 5'000; ++i) doc += "&big;";
  doc += "</r>";
  try {
    Document::Parse(doc, "blowup.xml");
    FAIL() << "parsed";
  } catch (const ParseError& e) {
    EXPECT_EQ(std::string(e.what()), "blowup.xml: line 1: expanding entity \"big\" makes the document too large");
  }
}

TEST(XmlSafety, EntitiesInAttributeValuesShareTheExpansionLimit) {
  // A 100-byte entity used 20,000 times in an attribute value: 2 MB from 100 KB of text. The
  // same limit holds for attribute values, namespace declarations and content, added up.
  const std::string dtd = "<!DOCTYPE r [<!ENTITY big '" + std::string(100, 'x') + "'>]>\n";
  struct Case {
    const char* what;
    std::string doc;
  };
  // In the last case the attribute and the content expand to 600,000 characters each. Only their
  // sum of 1.2 million is too much, which shows that both draw on one count.
  const Case cases[] = {
      {"an attribute value", dtd + "<r Name='" + Repeat("&big;", 20'000) + "'/>"},
      {"a namespace declaration", dtd + "<r xmlns:p='urn:" + Repeat("&big;", 20'000) + "'/>"},
      {"content and attribute values, each within the limit alone",
       dtd + "<r Name='" + Repeat("&big;", 6'000) + "'>" + Repeat("&big;", 6'000) + "</r>"},
  };
  for (const Case& c : cases) {
    try {
      Document::Parse(c.doc, "blowup.xml");
      ADD_FAILURE() << c.what << ": parsed";
    } catch (const ParseError& e) {
      EXPECT_EQ(std::string(e.what()), "blowup.xml: line 2: expanding entity \"big\" makes the document too large")
          << c.what;
    }
  }
}

// The counterpart to the refusals: 200 uses of a nested entity, 1,002 characters each, make
// 200,400 characters, which must pass and arrive complete.
TEST(XmlSafety, ModerateEntityUseInAttributeValuesIsAccepted) {
  std::string doc = "<!DOCTYPE r [<!ENTITY e '" + std::string(1'000, 'x') + "'><!ENTITY n '[&e;]'>]><r a='" +
                    Repeat("&n;", 200) + "' xmlns:p='urn:&e;'><p:c/></r>";
  Document parsed = Document::Parse(doc);
  EXPECT_EQ(parsed.Root().Attribute("a"), Repeat("[" + std::string(1'000, 'x') + "]", 200));
  // The star matches an element of whatever namespace, so p:c is found without its prefix being
  // named in the path.
  EXPECT_EQ(parsed.Select("/r/*").size(), 1u);
}

TEST(XmlSafety, ModerateEntityUseIsAccepted) {
  std::string doc = "<!DOCTYPE r [<!ENTITY e '" + std::string(1'000, 'x') + "'>]><r>";
  for (int i = 0; i < 200; ++i) doc += "&e;";
  doc += "</r>";
  EXPECT_EQ(Document::Parse(doc).Root().TextContent().size(), 200'000u);
}

// ---- content -----------------------------------------------------------------------------

constexpr const char* kEntities = R"(<!DOCTYPE r [
  <!ENTITY who "world">
  <!ENTITY greet "hello &who;">
  <!ENTITY item "<i n='1'>x</i>">
]>
<r a="&who;!" b="[&greet;]&#38;">
  <v>&greet; &#233;&#x41;&amp;&lt;&gt;&quot;&apos;</v>
  <w>&item;<j/>&item;</w>
  <c><![CDATA[<not markup> &amp;]]><!-- gone --><?pi gone?>!</c>
</r>)";

TEST(XmlContent, EntitiesAndCharacterReferencesResolve) {
  Document doc = Document::Parse(kEntities);
  Element r = doc.Root();
  // The entity greet itself refers to who, so this covers an entity within an entity, then decimal
  // and hexadecimal character references (233 is é, 41 hexadecimal is A) and the five predefined
  // names.
  EXPECT_EQ(r.FirstChild("v")->TextContent(), "hello world \u00E9A&<>\"'");
  EXPECT_EQ(r.Attribute("a"), "world!");
  EXPECT_EQ(r.Attribute("b"), "[hello world]&");
  // Inside CDATA "&amp;" is plain text and stays as written. The comment and the processing
  // instruction add nothing, and the "!" after them joins the text.
  EXPECT_EQ(r.FirstChild("c")->TextContent(), "<not markup> &amp;!");
}

TEST(XmlContent, ElementsFromEntitiesArePartOfTheTree) {
  Document doc = Document::Parse(kEntities);
  Element w = *doc.Root().FirstChild("w");
  std::vector<std::string> names;
  for (const Element& e : w.Children()) names.push_back(std::string(e.Name()));
  // Each use of the entity yields an element of its own, so i appears twice, around j.
  EXPECT_EQ(names, (std::vector<std::string>{"i", "j", "i"}));
  EXPECT_EQ(w.TextContent(), "xx");
  const auto selected = doc.Select("/r/w/i");
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[1].Attribute("n"), "1");
  // The parent is the element that holds the reference; the entity leaves no level of its own in
  // the tree.
  EXPECT_EQ(selected[1].Parent(), w);
}

TEST(XmlContent, BlankTextBetweenElementsIsDroppedButValuesKeepTheirSpaces) {
  Document doc = Document::Parse("<r>\n  <Value>  </Value>\n  <Value>x</Value>\n</r>");
  Element r = doc.Root();
  // The line breaks and indentation between the Value elements are gone, but the first Value keeps
  // its two spaces, as blank text with no elements beside it is content.
  EXPECT_EQ(r.TextContent(), "  x");
  ASSERT_EQ(r.Children().size(), 2u);
  EXPECT_EQ(r.Children()[0].TextContent(), "  ");
  EXPECT_EQ(Document::Parse("<v> a\n b </v>").Root().TextContent(), " a\n b ");
}

TEST(XmlContent, DeclaredEncodingsAreDecodedToUtf8) {
  // The single byte E9 is é in ISO-8859-1 but malformed as UTF-8, so this passes only if the
  // declaration is heeded.
  EXPECT_EQ(Document::Parse("<?xml version='1.0' encoding='ISO-8859-1'?><r>\xE9</r>").Root().TextContent(),
            "\u00E9");
  EXPECT_EQ(Document::Parse("\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?><r>\xC3\xA9</r>").Root().TextContent(),
            "\u00E9");
  const char bytes[] = "\xFF\xFE<\0r\0>\0\xE9\0<\0/\0r\0>\0";
  // The length is given explicitly because the text is full of zero bytes, and a string built from
  // the pointer alone would end at the first one. Subtracting 1 drops the literal's own terminator
  // but keeps the last character's zero byte.
  const std::string utf16le(bytes, sizeof bytes - 1);
  EXPECT_EQ(Document::Parse(utf16le).Root().TextContent(), "\u00E9");
}

TEST(XmlContent, ManyReferencesJoinIntoTheTextAroundThem) {
  // Each reference's text joins its neighbours: one text node, in time linear in its length.
  const std::string doc = "<!DOCTYPE r [<!ENTITY a 'a'><!ENTITY b '&a;b'>]><r>[" + Repeat("&a;-&b;", 50'000) + "]</r>";
  // Here b expands to "ab" through a, so each "&a;-&b;" gives "a-ab", and 100,000 references have
  // to end up as one unbroken text.
  EXPECT_EQ(Document::Parse(doc).Root().TextContent(), "[" + Repeat("a-ab", 50'000) + "]");
}

// ---- what is never read -------------------------------------------------------------------

TEST(XmlUnread, ReferencesNeverFollowedAreListedWithTheirLines) {
  // With an external DTD named but not read, an undeclared entity may be declared there, so it is
  // listed instead of refused as it is in a document without a DTD.
  const std::string doc =
      "<!DOCTYPE r SYSTEM 'r.dtd' [<!ENTITY ext SYSTEM 'ext.txt'><!ENTITY in 'inner'>"
      "<!ENTITY wrap '[&ext;]'>]>\n"
      "<r a='x&fromDtd;y'>\n"
      "<v>&ext;</v>\n"
      "<v>&in; &fromDtd2;</v>\n"
      "<xi:include xmlns:xi='http://www.w3.org/2001/XInclude' href='more.xml'><xi:fallback>f</xi:fallback>"
      "</xi:include>\n"
      "<w>&wrap;</w></r>";
  Document parsed = Document::Parse(doc, "probe.xml");
  using K = Unread::Kind;
  // A reference that is not followed leaves nothing behind: "x&fromDtd;y" reads "xy".
  EXPECT_EQ(parsed.Root().Attribute("a"), "xy");
  const std::vector<Unread> content = {{K::ExternalEntity, "ext", 3},
                                       {K::UndeclaredEntity, "fromDtd2", 4},
                                       {K::Inclusion, "more.xml", 5},
                                       {K::ExternalEntity, "ext", 6}};
  EXPECT_EQ(parsed.Root().UnreadContent(), content);
  std::vector<Unread> all = content;
  // References in attributes belong to the whole document's list but not to UnreadContent, and
  // they follow those in content even when, as here, their line comes earlier.
  all.push_back({K::UndeclaredEntity, "fromDtd", 2, true});
  EXPECT_EQ(parsed.UnreadReferences(), all);
  EXPECT_EQ(parsed.Select("/r/v")[1].UnreadContent(), (std::vector<Unread>{{K::UndeclaredEntity, "fromDtd2", 4}}));
  EXPECT_EQ(parsed.ExternalDtd(), "r.dtd");
  EXPECT_EQ(parsed.Select("/r/v")[1].Line(), 4);
}

TEST(XmlUnread, ADocumentThatNeedsNothingElseListsNothing) {
  Document parsed = Document::Parse("<!DOCTYPE r [<!ENTITY in 'inner'>]><r a='&in;'><v>&in;</v></r>");
  EXPECT_TRUE(parsed.UnreadReferences().empty());
  EXPECT_FALSE(parsed.ExternalDtd().has_value());
  EXPECT_FALSE(Document::Parse("<r/>").ExternalDtd().has_value());
  // With a PUBLIC identifier it is the system identifier, the second string, that is reported.
  EXPECT_EQ(Document::Parse("<!DOCTYPE r PUBLIC '-//x//y' 'r.dtd'><r/>").ExternalDtd(), "r.dtd");
}

// ---- navigation --------------------------------------------------------------------------

TEST(XmlElement, NavigatesChildrenParentsAndAttributes) {
  Document doc = Document::Parse(
      "<a><b id='1' empty=''>t<b id='2'/></b><!-- c --><c/><b id='3'/></a>");
  Element a = doc.Root();
  EXPECT_EQ(a.Name(), "a");
  EXPECT_FALSE(a.Parent().has_value());
  // Only direct children that are elements count: the text, the comment and the nested b with id 2
  // are left out, and c, having no id, shows as "?".
  EXPECT_EQ(Ids(a.Children()), (std::vector<std::string>{"1", "?", "3"}));
  Element first = *a.FirstChild("b");
  EXPECT_EQ(first.Attribute("id"), "1");
  // An attribute that is present but empty is told apart from a missing one, which has no value at
  // all.
  EXPECT_EQ(first.Attribute("empty"), "");
  EXPECT_FALSE(first.Attribute("missing").has_value());
  EXPECT_EQ(first.Parent(), a);
  EXPECT_EQ(first.Children()[0].Parent(), first);
  EXPECT_FALSE(a.FirstChild("none").has_value());
}

TEST(XmlElement, StaysValidWhenTheDocumentMoves) {
  Document doc = Document::Parse("<a><b>text</b></a>");
  Element b = *doc.Root().FirstChild("b");
  // The handle was taken before the move and is used after it, so it must not depend on where the
  // Document object itself lives.
  Document moved = std::move(doc);
  EXPECT_EQ(b.TextContent(), "text");
  EXPECT_EQ(moved.Root().FirstChild("b"), b);
}

// ---- namespaces --------------------------------------------------------------------------

TEST(XmlNamespaces, DefaultNamespaceElementsAreNotSelectedByPlainNames) {
  const char* body = "<LocaleResource Name='k'><Value>v</Value></LocaleResource>";
  Document plain = Document::Parse(std::string("<Language>") + body + "</Language>");
  EXPECT_EQ(plain.Select("//Language/LocaleResource").size(), 1u);
  EXPECT_TRUE(plain.Root().InNoNamespace());

  // In XPath 1.0 a name without a prefix means an element in no namespace, so one default
  // declaration on the root hides the whole body from the paths that matched above.
  Document spaced = Document::Parse(std::string("<Language xmlns='urn:vitrine'>") + body + "</Language>");
  EXPECT_TRUE(spaced.Select("//Language/LocaleResource").empty());
  EXPECT_TRUE(spaced.Select("//LocaleResource").empty());
  EXPECT_FALSE(spaced.Root().InNoNamespace());
  EXPECT_EQ(spaced.Root().Name(), "Language");
  // FirstChild follows the same rule as the paths, while Children lists the element whatever its
  // namespace.
  EXPECT_FALSE(spaced.Root().FirstChild("LocaleResource").has_value());
  EXPECT_EQ(spaced.Root().Children().size(), 1u);
}

TEST(XmlNamespaces, PrefixedNamesAndAttributes) {
  Document doc = Document::Parse("<p:Language xmlns:p='urn:x' p:Name='ns' Other='plain'/>");
  // Name gives the local part without the prefix, so only InNoNamespace tells this element from a
  // plain Language.
  EXPECT_EQ(doc.Root().Name(), "Language");
  EXPECT_FALSE(doc.Root().InNoNamespace());
  EXPECT_FALSE(doc.Root().Attribute("Name").has_value());  // only in a namespace
  EXPECT_EQ(doc.Root().Attribute("Other"), "plain");
}

TEST(XmlNamespaces, NamesWrittenWithReferencesAreDecoded) {
  const char* dtd = "<!DOCTYPE r [<!ENTITY u 'urn:x'><!ENTITY none ''>]>";
  // Two prefixes of one namespace name: the attribute is given twice.
  EXPECT_THROW(Document::Parse(std::string(dtd) +
                               "<r xmlns:a='urn:x' xmlns:b='&u;'><e a:k='1' b:k='2'/></r>"),
               ParseError);
  // Here b is bound to "urn:xy", a different name from "urn:x", so the two k attributes are
  // distinct and the document is accepted.
  EXPECT_NO_THROW(Document::Parse(std::string(dtd) +
                                  "<r xmlns:a='urn:x' xmlns:b='&u;y'><e a:k='1' b:k='2'/></r>"));
  // A default declaration that reads "" leaves its elements in no namespace.
  Document empty = Document::Parse(std::string(dtd) + "<r xmlns='&none;'><c/></r>");
  EXPECT_TRUE(empty.Root().InNoNamespace());
  EXPECT_EQ(empty.Select("/r/c").size(), 1u);
  // A prefix cannot be bound to "".
  EXPECT_THROW(Document::Parse(std::string(dtd) + "<r xmlns:p='&none;'/>"), ParseError);
}

// ---- selection ---------------------------------------------------------------------------

TEST(XmlSelect, LocationPathsInDocumentOrder) {
  Document doc = Document::Parse(
      "<a><b id='1'><b id='2'/></b><c><b id='3'/></c><b id='4'/></a>");
  EXPECT_EQ(Ids(doc.Select("//b")), (std::vector<std::string>{"1", "2", "3", "4"}));
  // Each step goes down one level only, so b 2, inside b 1, and b 3, inside c, are not matched.
  EXPECT_EQ(Ids(doc.Select("/a/b")), (std::vector<std::string>{"1", "4"}));
  EXPECT_EQ(Ids(doc.Select("/a/c/b")), (std::vector<std::string>{"3"}));
  // A union is returned in document order as well, not one operand after the other.
  EXPECT_EQ(Ids(doc.Select("//b[@id='2'] | //c/b")), (std::vector<std::string>{"2", "3"}));
  EXPECT_TRUE(doc.Select("/x").empty());
  EXPECT_TRUE(doc.Select("//@id").empty());  // attributes are not elements
}

TEST(XmlSelect, BadPathsAreRefused) {
  Document doc = Document::Parse("<a/>");
  ::testing::internal::CaptureStderr();
  // A bad path is the caller's mistake and not the document's, hence std::invalid_argument rather
  // than ParseError.
  EXPECT_THROW(doc.Select("//b["), std::invalid_argument);
  EXPECT_THROW(doc.Select("//p:b"), std::invalid_argument);  // prefix never declared
  // This is valid XPath, but it yields a number and not elements, so it is refused too instead of
  // giving an empty list.
  EXPECT_THROW(doc.Select("count(//a)"), std::invalid_argument);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace vitrine::xml
