/*
 * Turns a libxml2 error record into one line of the reader's own wording. Describe picks the
 * sentence by the error's code; where one code covers several causes, it looks for a fragment of
 * the parser's message through Says, and InvalidCharacter does the same for bad characters. The
 * parser's message is only searched, not copied into the result, while names from the record pass
 * through Name and so through log::Quote. A code without a case leaves the switch and gets a
 * general sentence that carries its number. Nothing is kept between calls.
 */
#include "platform/xml/detail/messages.h"

#include <libxml/xmlerror.h>

#include <cstdio>
#include <string_view>

#include "platform/log/log.h"

namespace vitrine::xml::detail {
namespace {

// The strings of an error record may be null, and a string_view must not be built from a null
// pointer, so null is quoted as empty text.
std::string Name(const char* s) { return log::Quote(s ? std::string_view(s) : std::string_view()); }

// Tells apart causes that share one code by a case-sensitive search of the parser's message. The
// fragments therefore depend on libxml2's wording: if that differs, the test fails quietly and the
// caller's more general sentence is used. An error without a message matches nothing.
bool Says(const xmlError& e, std::string_view fragment) {
  return e.message && std::string_view(e.message).find(fragment) != std::string_view::npos;
}

std::string CodePoint(int value) {
  // Four digits is a minimum, not a limit: 11 gives U+000B and 0x1FFFF gives U+1FFFF. The longest
  // result, eight hex digits after the prefix, still fits with its terminator.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(value));
  return buffer;
}

// Goes from the most specific cause to the least. int1 holds the character's value where the
// parser knows it; a value of 0, as from a reference to character 0, cannot be told from "not
// given", so it ends at the last sentence.
std::string InvalidCharacter(const xmlError& e) {
  if (Says(e, "not proper UTF-8"))
    return "bytes that are not valid UTF-8 (a document in another encoding must declare it)";
  // Must come before the plain int1 test, which would also match and report a character written as
  // a reference as if it stood in the text itself.
  if (Says(e, "CharRef") && e.int1 > 0)
    return "the character reference to " + CodePoint(e.int1) + " names a character XML does not allow";
  if (e.int1 > 0) return "the character " + CodePoint(e.int1) + " is not allowed in XML";
  return "a character that XML does not allow";
}

}  // namespace

// The error collector in xml.cpp calls this for each problem it keeps, and Fail later puts the
// document's name and the problem's line in front. The sentences are therefore written to follow a
// colon, without a capital or full stop, and mention a line only when it is a different one, such
// as where an element was opened.
std::string Describe(const xmlError& e) {
  switch (e.code) {
    case XML_ERR_INTERNAL_ERROR:
      // This code is a catch-all in libxml2, so the message decides. The depth sentence matches
      // the one ReferenceResolver gives when entity content nests too deep, and its fallback of
      // 256 equals kMaxDepth in xml.cpp; keep the two in step.
      if (Says(e, "depth"))
        return "elements are nested more than " + std::to_string(e.int1 > 0 ? e.int1 : 256) +
               " deep, past the reader's nesting limit";
      if (Says(e, "Markup declaration")) return "a declaration in the DTD is malformed";
      if (Says(e, "Huge input lookup")) return "one piece of markup is longer than the reader accepts";
      return "the document cannot be read (the reader stopped at this point)";
    case XML_ERR_NO_MEMORY:
      return "a text, name or value is larger than the reader accepts";
    case XML_ERR_DOCUMENT_START:
      return "no document: the text does not start with markup";
    case XML_ERR_DOCUMENT_EMPTY:
      return "no root element: expected '<' to open one";
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_EXTRA_CONTENT:
      return "content after the root element ends (a document has one root element)";
    case XML_ERR_INVALID_HEX_CHARREF:
      return "a hexadecimal character reference (&#x...;) is malformed";
    case XML_ERR_INVALID_DEC_CHARREF:
      return "a decimal character reference (&#...;) is malformed";
    case XML_ERR_INVALID_CHARREF:
      return "a character reference is malformed";
    case XML_ERR_INVALID_CHAR:
      return InvalidCharacter(e);
    case XML_ERR_INVALID_ENCODING:
      // This is the parser's own finding about the bytes. A byte-order mark that disagrees with
      // the declaration is checked separately by CheckDeclaredEncoding, after the parse.
      if (Says(e, "UTF-16")) return "the document says UTF-16 but its bytes are not";
      return "bytes that are not valid in the document's encoding";
    case XML_ERR_CHARREF_AT_EOF:
    case XML_ERR_CHARREF_IN_PROLOG:
    case XML_ERR_CHARREF_IN_EPILOG:
    case XML_ERR_CHARREF_IN_DTD:
      return "a character reference where none may stand";
    case XML_ERR_ENTITYREF_AT_EOF:
    case XML_ERR_ENTITYREF_IN_PROLOG:
    case XML_ERR_ENTITYREF_IN_EPILOG:
    case XML_ERR_ENTITYREF_IN_DTD:
      return "an entity reference where none may stand";
    case XML_ERR_PEREF_AT_EOF:
    case XML_ERR_PEREF_IN_PROLOG:
    case XML_ERR_PEREF_IN_EPILOG:
    case XML_ERR_PEREF_IN_INT_SUBSET:
    case XML_ERR_ENTITY_PE_INTERNAL:
      return "a parameter-entity reference where none may stand";
    // An unescaped ampersand arrives under either of the next two codes: "a & b" has no name after
    // it, while "R&D costs" has a name but no semicolon. Both sentences therefore give the same
    // hint.
    case XML_ERR_ENTITYREF_NO_NAME:
      return "'&' is not followed by a name (a literal ampersand is written &amp;)";
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
      return "an entity reference does not end with ';' (a literal ampersand is written &amp;)";
    case XML_ERR_PEREF_NO_NAME:
      return "'%' is not followed by a name";
    case XML_ERR_PEREF_SEMICOL_MISSING:
      return "a parameter-entity reference does not end with ';'";
    case XML_ERR_UNDECLARED_ENTITY:
    // A WAR code can still arrive here, because the collector filters by the error's level and not
    // by its code.
    case XML_WAR_UNDECLARED_ENTITY:
      return "entity " + Name(e.str1) + " is not declared";
    case XML_ERR_UNPARSED_ENTITY:
      return "entity " + Name(e.str1) + " is declared as unparsed data and cannot be used as text";
    case XML_ERR_ENTITY_IS_EXTERNAL:
      // Only attribute values are refused for this. In content, a reference to an external entity
      // stays in the tree as a placeholder, which CollectUnread reports.
      return "an attribute value refers to the external entity " + Name(e.str1) +
             ", which attributes may not do";
    case XML_ERR_ENTITY_IS_PARAMETER:
      return "a parameter entity is referred to where a general entity is needed";
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
      return "the declared encoding is not one the reader knows";
    case XML_ERR_ENCODING_NAME:
      return "the encoding name in the XML declaration is malformed";
    case XML_ERR_STRING_NOT_STARTED:
      return "a quoted value is expected (in \" or ')";
    case XML_ERR_STRING_NOT_CLOSED:
      return "a quoted value is not closed";
    case XML_ERR_NS_DECL_ERROR:
      return "a namespace declaration is malformed";
    case XML_ERR_ENTITY_NOT_STARTED:
    case XML_ERR_ENTITY_NOT_FINISHED:
    case XML_ERR_VALUE_REQUIRED:
      return "an entity declaration is malformed or not closed";
    case XML_ERR_LT_IN_ATTRIBUTE:
      return "an attribute value holds '<' (written &lt; it is allowed)";
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
      return "an attribute value must be quoted";
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
      // The parser uses one code for a missing closing quote and for a value over its length
      // limit, so the limit has to be tested first.
      if (Says(e, "too long")) return "an attribute value is longer than the reader accepts";
      return "an attribute value is not closed";
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
      return "attribute " + Name(e.str1) + " has no value";
    case XML_ERR_ATTRIBUTE_REDEFINED:
      return "attribute " + Name(e.str1) + " is given twice";
    case XML_ERR_LITERAL_NOT_STARTED:
    case XML_ERR_LITERAL_NOT_FINISHED:
    case XML_ERR_URI_REQUIRED:
      return "a quoted system identifier is missing or not closed";
    case XML_ERR_PUBID_REQUIRED:
      return "a public identifier is missing or holds a character it may not";
    case XML_ERR_COMMENT_NOT_FINISHED:
      return "a comment is not closed with '-->' (or is longer than the reader accepts)";
    case XML_ERR_HYPHEN_IN_COMMENT:
      return "'--' inside a comment";
    case XML_ERR_PI_NOT_STARTED:
      return "a processing instruction has no target name";
    case XML_ERR_PI_NOT_FINISHED:
      return "a processing instruction is not closed with '?>'";
    case XML_ERR_NOTATION_NOT_STARTED:
    case XML_ERR_NOTATION_NOT_FINISHED:
    case XML_ERR_NOTATION_PROCESSING:
      return "a notation declaration is malformed";
    case XML_ERR_ATTLIST_NOT_STARTED:
    case XML_ERR_ATTLIST_NOT_FINISHED:
      return "an attribute-list declaration is malformed";
    case XML_ERR_MIXED_NOT_STARTED:
    case XML_ERR_MIXED_NOT_FINISHED:
    case XML_ERR_ELEMCONTENT_NOT_STARTED:
    case XML_ERR_ELEMCONTENT_NOT_FINISHED:
    case XML_ERR_SEPARATOR_REQUIRED:
    case XML_ERR_PCDATA_REQUIRED:
      return "an element declaration's content model is malformed";
    case XML_ERR_XMLDECL_NOT_STARTED:
    case XML_ERR_XMLDECL_NOT_FINISHED:
      return "the XML declaration is malformed or not closed with '?>'";
    case XML_ERR_VERSION_MISSING:
      return "the XML declaration gives no version";
    case XML_ERR_UNKNOWN_VERSION:
    case XML_WAR_UNKNOWN_VERSION:
    case XML_ERR_VERSION_MISMATCH:
      return "the XML version is not one the reader knows";
    case XML_ERR_STANDALONE_VALUE:
      return "standalone must be 'yes' or 'no'";
    case XML_ERR_MISSING_ENCODING:
      return "a text declaration must name its encoding";
    case XML_ERR_CONDSEC_NOT_STARTED:
    case XML_ERR_CONDSEC_NOT_FINISHED:
    case XML_ERR_CONDSEC_INVALID:
    case XML_ERR_CONDSEC_INVALID_KEYWORD:
      return "a conditional section is malformed or not closed";
    case XML_ERR_EXT_SUBSET_NOT_FINISHED:
    case XML_ERR_DOCTYPE_NOT_FINISHED:
      return "the DOCTYPE declaration is malformed or not closed";
    case XML_ERR_MISPLACED_CDATA_END:
      return "']]>' in text (written ]]&gt; it is allowed)";
    case XML_ERR_CDATA_NOT_FINISHED:
      return "a CDATA section is not closed with ']]>'";
    case XML_ERR_RESERVED_XML_NAME:
      // Separates a misplaced XML declaration, for example one that follows a blank line or a
      // comment, from other uses of a reserved name.
      if (Says(e, "declaration")) return "the XML declaration (<?xml ...?>) may only open the document";
      return "a name starting with 'xml' is reserved here";
    case XML_ERR_SPACE_REQUIRED:
      return "white space is missing between two parts of the markup";
    case XML_ERR_NMTOKEN_REQUIRED:
      return "a name token is expected";
    case XML_ERR_NAME_REQUIRED:
      // A name can be missing in many places; this fragment marks a start tag, where the usual
      // cause is a bare '<' in text, as in "a < b".
      if (Says(e, "StartTag")) return "'<' is not followed by an element name (a literal '<' is written &lt;)";
      if (Says(e, "too long")) return "a name is longer than the reader accepts";
      return "a name is expected";
    case XML_ERR_NAME_TOO_LONG:
      return "a name is longer than the reader accepts";
    case XML_ERR_LT_REQUIRED:
      return "'<' is expected";
    case XML_ERR_GT_REQUIRED:
      return "'>' is expected";
    case XML_ERR_LTSLASH_REQUIRED:
      return "'</' is expected";
    case XML_ERR_EQUAL_REQUIRED:
      return "'=' is expected after an attribute name";
    case XML_ERR_TAG_NAME_MISMATCH:
      return "end tag " + Name(e.str2) + " does not close the element " + Name(e.str1) +
             (e.int1 > 0 ? " opened on line " + std::to_string(e.int1) : std::string());
    case XML_ERR_TAG_NOT_FINISHED:
      return "the text ends before the element " + Name(e.str1) +
             (e.int1 > 0 ? " opened on line " + std::to_string(e.int1) : std::string()) + " is closed";
    case XML_ERR_EXT_ENTITY_STANDALONE:
    case XML_ERR_NOT_STANDALONE:
      return "a document declared standalone depends on declarations from outside it";
    case XML_ERR_NOT_WELL_BALANCED:
      return "an entity's text does not hold whole elements";
    case XML_ERR_ENTITY_CHAR_ERROR:
      return "'%' or '&' in an entity value without forming a reference";
    case XML_ERR_ENTITY_LOOP:
      // Covers the parser's own limits only. Going over the expansion budget in xml.cpp fails
      // there, with a sentence that names the entity.
      return "entities refer to each other in a loop, or expand past the reader's limits";
    case XML_ERR_ENTITY_BOUNDARY:
      return "an entity's text ends inside a piece of markup";
    case XML_ERR_ENTITY_PROCESSING:
      return "an entity cannot be expanded";
    case XML_ERR_INVALID_URI:
      return "a system identifier is not a valid address";
    case XML_ERR_URI_FRAGMENT:
      return "a system identifier may not hold a fragment ('#...')";
    case XML_ERR_NO_DTD:
      return "the document has no DTD";
    // These codes get a sentence in case they are raised as errors; the collector drops anything
    // below error level before calling Describe.
    case XML_WAR_LANG_VALUE:
      return "an xml:lang value is malformed";
    case XML_WAR_SPACE_VALUE:
      return "xml:space must be 'default' or 'preserve'";
    case XML_WAR_NS_URI:
    case XML_WAR_NS_URI_RELATIVE:
      return "a namespace name is not an absolute address";
    case XML_WAR_ENTITY_REDEFINED:
      return "entity " + Name(e.str1) + " is declared twice (the first declaration counts)";
    // Namespace errors do not stop the parser, but Document::Parse refuses the document for them
    // and prefers the first one collected, so these sentences do reach the user. Declarations
    // whose value holds references are checked again in ReferenceResolver, which has its own
    // wording for the same faults.
    case XML_NS_ERR_XML_NAMESPACE:
      return "the xml or xmlns prefix, or its namespace name, is used in a way that is not allowed";
    case XML_NS_ERR_UNDEFINED_NAMESPACE:
      return "namespace prefix " + Name(e.str1) + " is not declared";
    case XML_NS_ERR_QNAME:
      return "a name is not a valid qualified name (prefix:local)";
    case XML_NS_ERR_ATTRIBUTE_REDEFINED:
      return "an attribute is given twice in one namespace";
    case XML_NS_ERR_EMPTY:
      return "a namespace prefix is bound to an empty name";
    case XML_NS_ERR_COLON:
      return "a name that may not hold a colon holds one";
    default:
      break;
  }
  // Reached only by codes without a case above, so the domain never overrides a specific sentence.
  // The number is kept in the text because it is then the only clue to the exact cause.
  if (e.domain == XML_FROM_VALID || e.domain == XML_FROM_DTD)
    return "the DTD's declarations contradict each other or the document (reader code " +
           std::to_string(e.code) + ")";
  return "not well-formed XML (reader code " + std::to_string(e.code) + ")";
}

}  // namespace vitrine::xml::detail
