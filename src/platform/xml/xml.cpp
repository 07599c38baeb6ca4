#include "platform/xml/xml.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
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

namespace vitrine::xml {
namespace {

// Only these options: no network, whitespace-only text between elements dropped. Never
// NOENT (it reads SYSTEM entities from the file system), DTDLOAD, DTDATTR, XINCLUDE, HUGE (it
// lifts the amplification limits) or RECOVER (it accepts broken documents).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS;

// Expanding internal entities into the tree (below) may add at most max(1 MiB, 10 x the
// document's size) characters. libxml2's own limits stop the exponential case (entities of
// entities, "billion laughs") but let one large entity used many times through.
constexpr std::size_t kMinExpansionBudget = std::size_t{1} << 20;
constexpr std::size_t kExpansionFactor = 10;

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
  std::string message;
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

  // The first error (warnings do not count) and the first error about namespaces.
  const Problem* First() const { return errors_.empty() ? nullptr : &errors_.front(); }
  const Problem* FirstNamespaceError() const {
    return namespaceErrors_.empty() ? nullptr : &namespaceErrors_.front();
  }

 private:
  static void OnError(void* self, xmlErrorPtr error) {
    if (error == nullptr || error->level < XML_ERR_ERROR) return;
    std::string message = error->message ? error->message : "unknown error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
      message.pop_back();
    auto* collector = static_cast<ErrorCollector*>(self);
    Problem problem{error->line, std::move(message)};
    if (error->domain == XML_FROM_NAMESPACE) collector->namespaceErrors_.push_back(problem);
    collector->errors_.push_back(std::move(problem));
  }

  xmlStructuredErrorFunc previousHandler_;
  void* previousContext_;
  std::vector<Problem> errors_;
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

// Characters a copied node list adds to the tree: its text plus one per node.
std::size_t CopiedSize(const xmlNode* list) {
  std::size_t size = 0;
  for (const xmlNode* n = list; n; n = n->next) {
    size += 1 + Chars(n->content).size();
    if (n->type == XML_ELEMENT_NODE) size += CopiedSize(n->children);
  }
  return size;
}

// Without the substitution option, libxml2 leaves references in two places where the tree
// should hold their values. This pass, run once over a parsed document, puts them right:
// - Content: each use of an internal entity is a reference node (the content parsed once,
//   under the entity). It is replaced by a copy of that content, so that the element view and
//   XPath see the document as written out. References to external entities were never read
//   and stay as empty placeholders.
// - Namespace declarations: a value with references is kept as written ("urn:&x;", "&#38;"),
//   so the namespace name would differ from the document's. Such values are decoded, and the
//   checks that depend on the name (empty prefixed names, reserved names, an attribute given
//   twice under two prefixes of one name) are made again.
class ReferenceResolver {
 public:
  ReferenceResolver(xmlDocPtr doc, std::size_t budget, std::string_view name)
      : doc_(doc), budget_(budget), name_(name) {}

  void Resolve(xmlNodePtr element) {
    DecodeNamespaceDeclarations(element);
    if (!decoded_.empty()) RecheckNamespaces(element);
    xmlNodePtr node = element->children;
    while (node) {
      if (node->type == XML_ENTITY_REF_NODE) {
        xmlNodePtr before = node->prev;
        if (ReplaceReference(node)) {  // carry on with the first inserted node: it may hold references
          node = before ? before->next : element->children;
          continue;
        }
      } else if (node->type == XML_ELEMENT_NODE) {
        Resolve(node);
      }
      node = node->next;
    }
  }

 private:
  // Reference nodes carry no line of their own; their element's line stands in.
  [[noreturn]] void FailAt(xmlNodePtr node, const std::string& what) const {
    long line = xmlGetLineNo(node);
    for (xmlNodePtr n = node->parent; line <= 0 && n; n = n->parent) line = xmlGetLineNo(n);
    Fail(name_, static_cast<int>(std::max(line, 1L)), what);
  }

  void DecodeNamespaceDeclarations(xmlNodePtr element) {
    for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next) {
      if (ns->href == nullptr || xmlStrchr(ns->href, '&') == nullptr) continue;
      xmlNodePtr parts = xmlStringGetNodeList(doc_, ns->href);
      xmlChar* value = xmlNodeListGetString(doc_, parts, 1);
      xmlFreeNodeList(parts);
      xmlFree(const_cast<xmlChar*>(ns->href));
      ns->href = value ? value : xmlStrdup(reinterpret_cast<const xmlChar*>(""));
      decoded_.insert(ns);

      const std::string_view href = Chars(ns->href), prefix = Chars(ns->prefix);
      if (ns->prefix && href.empty())
        FailAt(element, "namespace prefix '" + std::string(prefix) + "' is bound to an empty name");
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
        FailAt(element, "attribute '" + std::string(Chars(a->name)) + "' in namespace '" +
                            std::string(href) + "' appears twice");
    }
  }

  bool ReplaceReference(xmlNodePtr reference) {
    xmlEntityPtr entity = xmlGetDocEntity(doc_, reference->name);
    if (entity == nullptr || entity->etype != XML_INTERNAL_GENERAL_ENTITY) return false;
    xmlNodePtr copy = entity->children ? xmlDocCopyNodeList(doc_, entity->children) : nullptr;
    const std::size_t size = CopiedSize(copy);
    if (size > budget_) {
      xmlFreeNodeList(copy);
      FailAt(reference, "expanding entity '" + std::string(Chars(reference->name)) +
                            "' makes the document too large");
    }
    budget_ -= size;
    for (xmlNodePtr n = copy; n;) {
      xmlNodePtr next = n->next;
      xmlAddPrevSibling(reference, n);  // may merge text into a neighbour and free n
      n = next;
    }
    xmlUnlinkNode(reference);
    xmlFreeNode(reference);
    return true;
  }

  xmlDocPtr doc_;
  std::size_t budget_;
  std::string_view name_;
  std::unordered_set<const xmlNs*> decoded_;
};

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
      Fail(name, 1, "the byte-order mark says UTF-8 but the declaration says " + std::string(Chars(declared)));
  } else if (starts("\xFE\xFF") || starts("\xFF\xFE")) {
    if (upper.rfind("UTF-16", 0) != 0 && upper != "ISO-10646-UCS-2")
      Fail(name, 1, "the byte-order mark says UTF-16 but the declaration says " + std::string(Chars(declared)));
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
  if (parser.ctxt == nullptr) throw std::bad_alloc();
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
  return Document(doc.release());
}

Element Document::Root() const { return Element(xmlDocGetRootElement(doc_.get())); }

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
    throw std::invalid_argument("xml: bad path '" + expression + "'" + (p ? ": " + p->message : ""));
  }
  if (result->type != XPATH_NODESET)
    throw std::invalid_argument("xml: path '" + expression + "' does not select nodes");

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
