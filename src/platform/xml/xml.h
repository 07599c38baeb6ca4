#pragma once
// A read-only XML document with an element view and XPath selection.
//
//   xml::Document doc = xml::Document::Parse(text, "English_Locales.xml");  // throws xml::ParseError
//   for (xml::Element e : doc.Select("//Language/LocaleResource"))
//     table[*e.Attribute("Name")] = e.FirstChild("Value")->TextContent();
//
// Parsing is strict and safe: a document that is not well-formed (namespaces included) is
// refused with the line of the first error; nothing is ever fetched from the network or the
// file system (external entities and DTDs are never read, whatever the document asks, and
// XInclude elements are plain elements); what a document asks for and does not get is listed
// by UnreadReferences(). Internal entities and character references are resolved into the
// element tree, in content and attribute values alike, in time linear in what they expand
// to; all expanded entity text together may add at most max(1 MiB, 10 x the document's
// size) bytes, beyond which the document is refused. Text made only of white space between elements is dropped;
// text inside an element, such as `<Value>  </Value>`, is kept.
//
// Error messages are our own, one line of valid UTF-8 whatever the document holds; names
// from the document are quoted through log::Quote.
//
// Ownership: a Document owns its tree; an Element is a view into it, valid while the Document
// lives (moving the Document keeps its Elements valid; a moved-from Document may only be
// destroyed or assigned to). Use from one thread at a time.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace vitrine::xml {

// A document that is not well-formed. what() reads "NAME: line N: what is wrong" (without
// "NAME: " when no name was given).
class ParseError : public std::runtime_error {
 public:
  ParseError(const std::string& message, int line) : std::runtime_error(message), line_(line) {}
  int Line() const { return line_; }  // 1-based; 0 when no line is known

 private:
  int line_;
};

// Something the document refers to that the reader never reads, so that the text it stands
// for reads as empty.
struct Unread {
  enum class Kind {
    ExternalEntity,    // a reference to an entity declared with SYSTEM or PUBLIC
    UndeclaredEntity,  // a reference to an entity no declaration read here defines (an
                       // external DTD, which is never read, may declare it)
    Inclusion,         // an XInclude element (`name` holds its href)
  };
  Kind kind;
  std::string name;  // the entity's name, or the href of an inclusion (may be empty)
  int line;          // 1-based; 0 when not known
  bool inAttribute = false;  // in an attribute value (the reference there reads as nothing)
  bool operator==(const Unread&) const = default;
};

class Element {
 public:
  std::string_view Name() const;  // local name, without prefix
  int Line() const;               // the line of its start tag (1-based; 0 when not known)
  bool InNoNamespace() const;

  // The value of the attribute `name` in no namespace, as written (references resolved);
  // none when absent. Attribute defaults from a DTD are not applied.
  std::optional<std::string> Attribute(std::string_view name) const;

  // All character data below this element in document order: text and CDATA, entity and
  // character references resolved, markup, comments and processing instructions dropped.
  // Not trimmed.
  std::string TextContent() const;
  // The same, without the text nodes that hold only white space (space, tab, CR, LF), which a
  // reader that drops insignificant white space never keeps; CDATA sections always count.
  std::string SignificantText() const;

  // What this element's content, at any depth, refers to but never gets, in document order
  // (an inclusion's own content is not searched further).
  std::vector<Unread> UnreadContent() const;

  std::vector<Element> Children() const;  // element children in order
  std::optional<Element> FirstChild(std::string_view name) const;  // first child `name`, no namespace
  std::optional<Element> Parent() const;  // none at the root

  bool operator==(const Element& other) const { return node_ == other.node_; }

 private:
  friend class Document;
  explicit Element(_xmlNode* node) : node_(node) {}
  _xmlNode* node_;
};

class Document {
 public:
  // Parses `text` (any encoding the document declares or its byte-order mark shows; UTF-8 by
  // default). `nameForErrors` starts every error message. Throws ParseError on anything that
  // is not a well-formed document, the empty text included.
  static Document Parse(std::string_view text, std::string_view nameForErrors = "");

  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;
  ~Document();

  Element Root() const;

  // Everything the document refers to but never gets: UnreadContent() of the root, then the
  // references in attribute values that named no declared entity (the parser drops those).
  std::vector<Unread> UnreadReferences() const;
  // The system identifier (else the public one) of the external DTD that the DOCTYPE names;
  // none without one. It is never read: nothing it declares applies.
  std::optional<std::string> ExternalDtd() const;

  // The elements selected by an XPath location path such as "//Language/LocaleResource" or
  // "/a/b", in document order. Unprefixed names match elements in no namespace only. Nodes of
  // other kinds that the path selects are left out. Throws std::invalid_argument for a path
  // that is not valid XPath or selects no node set.
  std::vector<Element> Select(std::string_view path) const;

 private:
  struct FreeDoc {
    void operator()(_xmlDoc* doc) const;
  };
  explicit Document(_xmlDoc* doc) : doc_(doc) {}
  std::unique_ptr<_xmlDoc, FreeDoc> doc_;
  std::vector<Unread> unreadInAttributes_;
};

}  // namespace vitrine::xml
