// The XML reader (xml.h) on libxml2. In this file, in order:
//   Parser set-up     options, the external-resource loader that refuses everything, the
//                     expansion budget, the error collector (its wording is detail/messages.*)
//   References        the attribute-reference filter and ReferenceResolver, which puts the
//                     values of internal entities where libxml2 left references, within one
//                     budget; CollectUnread (external and undeclared entities, inclusions)
//   Encoding          a byte-order mark against the declared encoding
//   Element           name, attributes, text, children, unread content
//   Document          Parse (the checks in order), unread references, the external DTD, Select (XPath)
#include "platform/xml/xml.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <unordered_set>
#include <utility>

#include "platform/log/log.h"
#include "platform/xml/detail/messages.h"

namespace vitrine::xml {
namespace {

// ---- Parser set-up ----------------------------------------------------------------------

// Only these options: no network, whitespace-only text between elements dropped. Never
// NOENT (it reads SYSTEM entities from the file system), DTDLOAD, DTDATTR, XINCLUDE, HUGE (it
// lifts the amplification limits) or RECOVER (it accepts broken documents).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS;

// Expanding internal entities (below) may add at most max(1 MiB, 10 x the document's size)
// bytes of text and nodes, in content and attribute values together. libxml2's own limits
// stop the exponential case (entities of entities, "billion laughs") but let one large entity
// used many times through.
constexpr std::size_t kMinExpansionBudget = std::size_t{1} << 20;
constexpr std::size_t kExpansionFactor = 10;
// libxml2 refuses elements nested deeper than this in the text itself; entity content may
// nest elements further, which the tree then refuses the same way (our walks recurse).
constexpr int kMaxDepth = 256;
// Entities inside entities; libxml2 stops loops well before this.
constexpr int kMaxEntityNesting = 64;

constexpr std::string_view kXIncludeNamespaces[] = {"http://www.w3.org/2001/XInclude",
                                                    "http://www.w3.org/2003/XInclude"};

// Refuses every external resource: DTDs, external entities, anything a document points to.
xmlParserInputPtr RefuseExternalResource(const char*, const char*, xmlParserCtxtPtr) {
  return nullptr;
}

void InitializeOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternalResource);
  });
}

struct Problem {
  int line = 0;
  std::string message;  // our own words (detail::Describe)
};

// Collects libxml2's messages for one parse or one XPath evaluation instead of letting it
// print them. Installs itself as this thread's structured error handler while it lives.
class ErrorCollector {
 public:
  ErrorCollector()
      : previousHandler_(xmlStructuredError), previousContext_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(this, &ErrorCollector::OnError);
  }
  ~ErrorCollector() { xmlSetStructuredErrorFunc(previousContext_, previousHandler_); }
  ErrorCollector(const ErrorCollector&) = delete;
  ErrorCollector& operator=(const ErrorCollector&) = delete;

  // The error that stopped the parse (else the first error; warnings do not count), and the
  // first error about namespaces.
  const Problem* First() const {
    if (!fatal_.empty()) return &fatal_.front();
    return errors_.empty() ? nullptr : &errors_.front();
  }
  const Problem* FirstNamespaceError() const {
    return namespaceErrors_.empty() ? nullptr : &namespaceErrors_.front();
  }
 private:
  static void OnError(void* self, xmlErrorPtr error) {
    if (error == nullptr || error->level < XML_ERR_ERROR) return;
    auto* collector = static_cast<ErrorCollector*>(self);
    const bool first = error->level == XML_ERR_FATAL && collector->fatal_.empty();
    if (!first && collector->errors_.size() >= kKept) return;  // a damaged file may report without end
    Problem problem{error->line, detail::Describe(*error)};
    if (first) collector->fatal_.push_back(problem);
    if (error->domain == XML_FROM_NAMESPACE && collector->namespaceErrors_.empty())
      collector->namespaceErrors_.push_back(problem);
    collector->errors_.push_back(std::move(problem));
  }

  static constexpr std::size_t kKept = 10'000;
  xmlStructuredErrorFunc previousHandler_;
  void* previousContext_;
  std::vector<Problem> errors_;
  std::vector<Problem> fatal_;
  std::vector<Problem> namespaceErrors_;
};

std::string Prefix(std::string_view name) {
  return name.empty() ? std::string() : std::string(name) + ": ";
}

[[noreturn]] void Fail(std::string_view name, int line, const std::string& what) {
  std::string message = Prefix(name);
  if (line > 0) message += "line " + std::to_string(line) + ": ";
  throw ParseError(message + what, line);
}

std::string_view Chars(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

std::string TakeString(xmlChar* s) {
  if (s == nullptr) return {};
  std::string out(reinterpret_cast<const char*>(s));
  xmlFree(s);
  return out;
}

// ---- References -------------------------------------------------------------------------

// libxml2 passes on a reference to an undeclared entity (allowed when an external DTD may
// declare it) as a reference node even when it stands in an attribute value; the node then
// lands in the content of the element around that start tag. Those are kept apart instead:
// in the attribute they read as nothing, and in content they were never written.
struct ReferenceFilter {
  std::vector<Unread> inAttributes;

  static void OnReference(void* context, const xmlChar* name) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* self = static_cast<ReferenceFilter*>(ctxt->_private);
    if (self && ctxt->instate == XML_PARSER_ATTRIBUTE_VALUE) {
      if (self->inAttributes.size() < kKept)
        self->inAttributes.push_back({Unread::Kind::UndeclaredEntity, std::string(Chars(name)),
                                      ctxt->input ? ctxt->input->line : 0, true});
      return;
    }
    xmlSAX2Reference(context, name);
  }
  static constexpr std::size_t kKept = 10'000;
};

// Bytes a copied node adds to the tree: its text plus one per node, its subtree included.
std::size_t CopiedSize(const xmlNode* node) {
  std::size_t size = 1 + Chars(node->content).size();
  if (node->type == XML_ELEMENT_NODE)
    for (const xmlNode* n = node->children; n; n = n->next) size += CopiedSize(n);
  return size;
}

bool IsInternal(const xmlEntity* entity) {
  return entity != nullptr && entity->etype == XML_INTERNAL_GENERAL_ENTITY;
}

bool IsXInclude(const xmlNode* node) {
  if (node->type != XML_ELEMENT_NODE || node->ns == nullptr || Chars(node->name) != "include")
    return false;
  for (std::string_view ns : kXIncludeNamespaces)
    if (Chars(node->ns->href) == ns) return true;
  return false;
}

// Frees a detached list of nodes if the work on it stops half-way.
struct PendingList {
  xmlNodePtr head = nullptr;
  ~PendingList() {
    if (head) xmlFreeNodeList(head);
  }
};

// Without the substitution option, libxml2 leaves references in three places where the tree
// should hold their values. This pass, run once over a parsed document, puts them right, in
// time linear in the text it produces, and charges everything an entity adds to one budget:
// - Content: each use of an internal entity is a reference node (the content parsed once,
//   under the entity). It is replaced by that content: text joined with the text around it
//   into one node, elements and other nodes copied, so that the element view and XPath see
//   the document as written out. References to external or undeclared entities were never
//   read and stay as empty placeholders (UnreadContent finds them).
// - Attribute values: a value with references is a list of text and reference nodes, which
//   libxml2 would join with one copy per piece (quadratic in the number of references). It
//   becomes one text node.
// - Namespace declarations: a value with references is kept as written ("urn:&x;", "&#38;"),
//   so the namespace name would differ from the document's. Such values are decoded, and the
//   checks that depend on the name (empty prefixed names, reserved names, an attribute given
//   twice under two prefixes of one name) are made again.
class ReferenceResolver {
 public:
  ReferenceResolver(xmlDocPtr doc, std::size_t budget, std::string_view name)
      : doc_(doc), budget_(budget), name_(name) {}

  void Resolve(xmlNodePtr element, int depth = 1) {
    if (depth > kMaxDepth)
      FailAt(element, "elements are nested more than " + std::to_string(kMaxDepth) +
                          " deep, past the reader's nesting limit");
    DecodeNamespaceDeclarations(element);
    if (!decoded_.empty()) RecheckNamespaces(element);
    ResolveAttributes(element);
    for (xmlNodePtr n = element->children; n; n = n->next) {
      if (n->type == XML_ENTITY_REF_NODE) {
        ResolveContent(element);
        break;
      }
    }
    for (xmlNodePtr n = element->children; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE) Resolve(n, depth + 1);
  }

 private:
  // Reference nodes carry the line they were read on; attribute nodes do not, and their
  // element's line stands in.
  [[noreturn]] void FailAt(xmlNodePtr node, const std::string& what) const {
    long line = node ? xmlGetLineNo(node) : 0;
    for (xmlNodePtr n = node ? node->parent : nullptr; line <= 0 && n; n = n->parent) line = xmlGetLineNo(n);
    Fail(name_, static_cast<int>(std::max(line, 1L)), what);
  }

  // A text run being joined from text nodes and entity text, with the line it reached.
  struct Run {
    std::string text;
    long line = 0;
  };

  void Spend(std::size_t bytes, xmlNodePtr where, const xmlChar* entity) {
    if (bytes > budget_)
      FailAt(where, "expanding entity " + log::Quote(Chars(entity)) + " makes the document too large");
    budget_ -= bytes;
  }

  // Rebuilds the children of `parent`, which hold references to internal entities.
  void ResolveContent(xmlNodePtr parent) {
    // Lines first, while the list is whole: a reference takes its line from its neighbours.
    std::vector<long> lines;
    for (xmlNodePtr n = parent->children; n; n = n->next) lines.push_back(xmlGetLineNo(n));
    PendingList rest{parent->children};
    parent->children = parent->last = nullptr;
    Run run;
    for (std::size_t i = 0; xmlNodePtr n = rest.head; ++i) {
      rest.head = n->next;
      if (rest.head) rest.head->prev = nullptr;
      n->next = n->prev = nullptr;  // its parent stays set while expanding, for messages
      run.line = lines[i];
      if (n->type == XML_TEXT_NODE) {
        run.text += Chars(n->content);
        xmlFreeNode(n);
        continue;
      }
      if (n->type == XML_ENTITY_REF_NODE) {
        xmlEntityPtr entity = xmlGetDocEntity(doc_, n->name);
        if (IsInternal(entity)) {
          std::unique_ptr<xmlNode, decltype(&xmlFreeNode)> reference(n, &xmlFreeNode);
          Expand(parent, entity, n, run, 1);
          continue;
        }
      }
      Flush(parent, run, n);
      n->parent = nullptr;  // xmlAddChild does nothing with a node that names `parent` already
      xmlAddChild(parent, n);
    }
    Flush(parent, run, parent);
  }

  // Appends what `entity` stands for at the end of `parent`: its text to `text`, the rest as
  // copies. `reference` is the use in the document, for messages.
  void Expand(xmlNodePtr parent, xmlEntityPtr entity, xmlNodePtr reference, Run& run, int nesting) {
    if (nesting > kMaxEntityNesting)
      FailAt(reference, "entities are nested more than " + std::to_string(kMaxEntityNesting) + " deep");
    for (xmlNodePtr c = entity->children; c; c = c->next) {
      if (c->type == XML_TEXT_NODE) {
        const std::string_view piece = Chars(c->content);
        Spend(piece.size(), reference, reference->name);
        run.text += piece;
        continue;
      }
      if (c->type == XML_ENTITY_REF_NODE) {
        xmlEntityPtr inner = xmlGetDocEntity(doc_, c->name);
        if (IsInternal(inner)) {
          Expand(parent, inner, reference, run, nesting + 1);
          continue;
        }
      }
      Spend(CopiedSize(c), reference, reference->name);
      Flush(parent, run, reference);
      xmlNodePtr copy = xmlDocCopyNode(c, doc_, 1);
      if (copy == nullptr) throw std::bad_alloc();
      SetLine(copy, run.line);
      xmlAddChild(parent, copy);
    }
  }

  // Nodes copied from an entity were read at its declaration; they are given the line of the
  // reference that put them here.
  static void SetLine(xmlNodePtr node, long line) {
    node->line = static_cast<unsigned short>(std::clamp(line, 0L, 65535L));
    if (node->type == XML_ELEMENT_NODE)
      for (xmlNodePtr n = node->children; n; n = n->next) SetLine(n, line);
  }

  // Ends a text run: one text node at the end of `parent`, on the line of what came last.
  void Flush(xmlNodePtr parent, Run& run, xmlNodePtr where) {
    if (run.text.empty()) return;
    if (run.text.size() > static_cast<std::size_t>(INT32_MAX / 2)) FailAt(where, "a text is too large");
    xmlNodePtr node = xmlNewDocTextLen(doc_, reinterpret_cast<const xmlChar*>(run.text.data()),
                                       static_cast<int>(run.text.size()));
    if (node == nullptr) throw std::bad_alloc();
    SetLine(node, run.line);
    xmlAddChild(parent, node);
    run.text.clear();
  }

  // The text of an attribute value's node list, references expanded (undeclared ones read as
  // nothing, as libxml2 reads them).
  void AppendValue(const xmlNode* list, std::string& out, xmlNodePtr where, const xmlChar* entity,
                   int nesting) {
    if (nesting > kMaxEntityNesting)
      FailAt(where, "entities are nested more than " + std::to_string(kMaxEntityNesting) + " deep");
    for (const xmlNode* c = list; c; c = c->next) {
      if (c->type == XML_TEXT_NODE) {
        const std::string_view piece = Chars(c->content);
        if (nesting > 0) Spend(piece.size(), where, entity);
        out += piece;
      } else if (c->type == XML_ENTITY_REF_NODE) {
        xmlEntityPtr inner = xmlGetDocEntity(doc_, c->name);
        if (IsInternal(inner)) AppendValue(inner->children, out, where, nesting == 0 ? c->name : entity, nesting + 1);
      }
    }
  }

  void ResolveAttributes(xmlNodePtr element) {
    for (xmlAttrPtr a = element->properties; a; a = a->next) {
      bool references = false;
      for (xmlNodePtr c = a->children; c && !references; c = c->next)
        references = c->type == XML_ENTITY_REF_NODE;
      if (!references) continue;
      std::string value;
      AppendValue(a->children, value, element, nullptr, 0);
      if (value.size() > static_cast<std::size_t>(INT32_MAX / 2)) FailAt(element, "an attribute value is too large");
      xmlNodePtr text = xmlNewDocTextLen(doc_, reinterpret_cast<const xmlChar*>(value.data()),
                                         static_cast<int>(value.size()));
      if (text == nullptr) throw std::bad_alloc();
      xmlFreeNodeList(a->children);
      text->parent = reinterpret_cast<xmlNodePtr>(a);
      a->children = a->last = text;
    }
  }

  void DecodeNamespaceDeclarations(xmlNodePtr element) {
    for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next) {
      if (ns->href == nullptr || xmlStrchr(ns->href, '&') == nullptr) continue;
      PendingList parts{xmlStringGetNodeList(doc_, ns->href)};
      std::string value;
      AppendValue(parts.head, value, element, nullptr, 0);
      xmlChar* decoded = xmlStrndup(reinterpret_cast<const xmlChar*>(value.data()), static_cast<int>(value.size()));
      if (decoded == nullptr) throw std::bad_alloc();
      xmlFree(const_cast<xmlChar*>(ns->href));
      ns->href = decoded;
      decoded_.insert(ns);

      const std::string_view href = Chars(ns->href), prefix = Chars(ns->prefix);
      if (ns->prefix && href.empty())
        FailAt(element, "namespace prefix " + log::Quote(prefix) + " is bound to an empty name");
      if (href == Chars(XML_XML_NAMESPACE) && prefix != "xml")
        FailAt(element, "the xml namespace name is bound to another prefix");
      if (href == "http://www.w3.org/2000/xmlns/")
        FailAt(element, "the xmlns namespace name cannot be declared");
    }
  }

  void RecheckNamespaces(xmlNodePtr element) {
    // A default declaration that decodes to "" puts its elements in no namespace.
    if (element->ns && element->ns->prefix == nullptr && decoded_.count(element->ns) &&
        Chars(element->ns->href).empty())
      element->ns = nullptr;
    bool affected = false;
    for (xmlAttrPtr a = element->properties; a && !affected; a = a->next)
      affected = a->ns && decoded_.count(a->ns);
    if (!affected) return;
    std::set<std::pair<std::string_view, std::string_view>> seen;
    for (xmlAttrPtr a = element->properties; a; a = a->next) {
      const std::string_view href = a->ns ? Chars(a->ns->href) : std::string_view();
      if (!seen.insert({href, Chars(a->name)}).second)
        FailAt(element, "attribute " + log::Quote(Chars(a->name)) + " in namespace " + log::Quote(href) +
                            " appears twice");
    }
  }

  xmlDocPtr doc_;
  std::size_t budget_;
  std::string_view name_;
  std::unordered_set<const xmlNs*> decoded_;
};

// What `node`'s children, at any depth, refer to but never get.
void CollectUnread(const xmlDoc* doc, const xmlNode* node, std::vector<Unread>& out) {
  for (const xmlNode* n = node->children; n; n = n->next) {
    const int line = static_cast<int>(xmlGetLineNo(const_cast<xmlNodePtr>(n)));
    if (n->type == XML_ENTITY_REF_NODE) {
      xmlEntityPtr entity = xmlGetDocEntity(doc, n->name);
      if (entity == nullptr)
        out.push_back({Unread::Kind::UndeclaredEntity, std::string(Chars(n->name)), line});
      else if (entity->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY)
        out.push_back({Unread::Kind::ExternalEntity, std::string(Chars(n->name)), line});
    } else if (IsXInclude(n)) {
      std::string href;
      for (xmlAttrPtr a = n->properties; a; a = a->next)
        if (a->ns == nullptr && Chars(a->name) == "href") href = TakeString(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a)));
      out.push_back({Unread::Kind::Inclusion, std::move(href), line});
    } else if (n->type == XML_ELEMENT_NODE) {
      CollectUnread(doc, n, out);
    }
  }
}

// ---- Encoding ---------------------------------------------------------------------------

// A byte-order mark fixes the encoding, and a declaration naming another one is a fatal error
// that libxml2 lets pass (after a UTF-8 mark it even decodes the rest as the declared
// encoding). `declared` is the declaration's encoding name, null when there is none.
void CheckDeclaredEncoding(std::string_view text, const xmlChar* declared, std::string_view name) {
  if (declared == nullptr) return;
  std::string upper(Chars(declared));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto starts = [&](std::string_view bytes) { return text.substr(0, bytes.size()) == bytes; };
  if (starts("\xEF\xBB\xBF")) {
    if (upper != "UTF-8")
      Fail(name, 1, "the byte-order mark says UTF-8 but the declaration says " + log::Quote(Chars(declared)));
  } else if (starts("\xFE\xFF") || starts("\xFF\xFE")) {
    if (upper.rfind("UTF-16", 0) != 0 && upper != "ISO-10646-UCS-2")
      Fail(name, 1, "the byte-order mark says UTF-16 but the declaration says " + log::Quote(Chars(declared)));
  }
}

struct ParserContext {
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  ~ParserContext() {
    if (ctxt) xmlFreeParserCtxt(ctxt);
  }
};

}  // namespace

// ---- Element ----------------------------------------------------------------------------

std::string_view Element::Name() const { return Chars(node_->name); }

bool Element::InNoNamespace() const { return node_->ns == nullptr; }

int Element::Line() const { return static_cast<int>(std::max(xmlGetLineNo(node_), 0L)); }

std::vector<Unread> Element::UnreadContent() const {
  std::vector<Unread> out;
  CollectUnread(node_->doc, node_, out);
  return out;
}

std::optional<std::string> Element::Attribute(std::string_view name) const {
  for (xmlAttrPtr attr = node_->properties; attr; attr = attr->next) {
    if (attr->ns == nullptr && Chars(attr->name) == name)
      return TakeString(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr)));
  }
  return std::nullopt;
}

std::string Element::TextContent() const { return TakeString(xmlNodeGetContent(node_)); }

namespace {
bool BlankText(const xmlChar* text) {
  for (const xmlChar* p = text; p && *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
  return true;
}

void AppendSignificant(xmlNodePtr node, std::string& out) {
  for (xmlNodePtr n = node->children; n; n = n->next) {
    switch (n->type) {
      case XML_TEXT_NODE:
        if (!BlankText(n->content)) out += Chars(n->content);
        break;
      case XML_CDATA_SECTION_NODE:
        if (n->content) out += Chars(n->content);
        break;
      case XML_ELEMENT_NODE:
        AppendSignificant(n, out);
        break;
      case XML_ENTITY_REF_NODE:
        out += TakeString(xmlNodeGetContent(n));
        break;
      default:
        break;  // comments, processing instructions
    }
  }
}
}  // namespace

std::string Element::SignificantText() const {
  std::string out;
  AppendSignificant(node_, out);
  return out;
}

std::vector<Element> Element::Children() const {
  std::vector<Element> out;
  for (xmlNodePtr n = node_->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) out.push_back(Element(n));
  return out;
}

std::optional<Element> Element::FirstChild(std::string_view name) const {
  for (xmlNodePtr n = node_->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && n->ns == nullptr && Chars(n->name) == name) return Element(n);
  return std::nullopt;
}

std::optional<Element> Element::Parent() const {
  xmlNodePtr parent = node_->parent;
  if (parent == nullptr || parent->type != XML_ELEMENT_NODE) return std::nullopt;
  return Element(parent);
}

// ---- Document ---------------------------------------------------------------------------

void Document::FreeDoc::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

Document::~Document() = default;

Document Document::Parse(std::string_view text, std::string_view nameForErrors) {
  InitializeOnce();
  // The parser reports nothing at all for an empty buffer.
  if (text.empty()) Fail(nameForErrors, 1, "the document is empty");
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) Fail(nameForErrors, 0, "the document is too large");

  ParserContext parser;
  if (parser.ctxt == nullptr || parser.ctxt->sax == nullptr) throw std::bad_alloc();
  ReferenceFilter references;
  parser.ctxt->_private = &references;
  parser.ctxt->sax->reference = &ReferenceFilter::OnReference;
  ErrorCollector errors;
  xmlDocPtr raw = xmlCtxtReadMemory(parser.ctxt, text.data(), static_cast<int>(text.size()),
                                    nullptr, nullptr, kParseOptions);
  std::unique_ptr<_xmlDoc, FreeDoc> doc(raw);
  if (!doc) {
    if (const Problem* p = errors.First()) Fail(nameForErrors, p->line, p->message);
    Fail(nameForErrors, 1, "not a well-formed document");
  }
  // Namespace errors (an undeclared prefix, a prefix bound to "") do not stop libxml2; they
  // make the document not namespace-well-formed, which we refuse as well.
  if (!parser.ctxt->nsWellFormed) {
    const Problem* p = errors.FirstNamespaceError();
    if (p == nullptr) p = errors.First();
    Fail(nameForErrors, p ? p->line : 0, p ? p->message : "namespace error");
  }
  CheckDeclaredEncoding(text, doc->encoding, nameForErrors);
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) Fail(nameForErrors, 1, "the document has no root element");

  const std::size_t budget = std::max(kMinExpansionBudget, kExpansionFactor * text.size());
  ReferenceResolver(doc.get(), budget, nameForErrors).Resolve(root);

  Document out(doc.release());
  out.unreadInAttributes_ = std::move(references.inAttributes);
  return out;
}

Element Document::Root() const { return Element(xmlDocGetRootElement(doc_.get())); }

std::vector<Unread> Document::UnreadReferences() const {
  std::vector<Unread> out = Root().UnreadContent();
  if (IsXInclude(xmlDocGetRootElement(doc_.get()))) {
    Element root = Root();
    out.insert(out.begin(), Unread{Unread::Kind::Inclusion, root.Attribute("href").value_or(""), root.Line()});
  }
  out.insert(out.end(), unreadInAttributes_.begin(), unreadInAttributes_.end());
  return out;
}

std::optional<std::string> Document::ExternalDtd() const {
  const xmlDtd* dtd = doc_->intSubset ? doc_->intSubset : doc_->extSubset;
  if (dtd == nullptr) return std::nullopt;
  if (dtd->SystemID) return std::string(Chars(dtd->SystemID));
  if (dtd->ExternalID) return std::string(Chars(dtd->ExternalID));
  return std::nullopt;
}

std::vector<Element> Document::Select(std::string_view path) const {
  const std::string expression(path);
  ErrorCollector errors;
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
      xmlXPathNewContext(doc_.get()), &xmlXPathFreeContext);
  if (!context) throw std::bad_alloc();
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context.get()),
      &xmlXPathFreeObject);
  if (!result) {
    const Problem* p = errors.First();
    throw std::invalid_argument("xml: bad path " + log::Quote(expression) + (p ? ": " + p->message : ""));
  }
  if (result->type != XPATH_NODESET)
    throw std::invalid_argument("xml: path " + log::Quote(expression) + " does not select nodes");

  std::vector<Element> out;
  xmlNodeSetPtr nodes = result->nodesetval;
  if (nodes == nullptr) return out;
  xmlXPathNodeSetSort(nodes);  // document order
  out.reserve(nodes->nodeNr);
  for (int i = 0; i < nodes->nodeNr; ++i)
    if (nodes->nodeTab[i]->type == XML_ELEMENT_NODE) out.push_back(Element(nodes->nodeTab[i]));
  return out;
}

}  // namespace vitrine::xml
