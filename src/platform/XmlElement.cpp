/*
 * Wraps libxml2: parse reads a whole text into an xmlDoc held by a shared Document, and every
 * XmlElement keeps that Document plus a raw node pointer into it. Nodes returned by children,
 * elementsForName and nodesForXPath therefore stay valid as long as any of them lives. Text
 * leaving libxml is copied into std::string, and text libxml allocates is freed by takeText.
 */
#include "platform/XmlElement.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <climits>
#include <mutex>

namespace platform {

// Frees the xmlDoc when the last XmlElement sharing it goes; copying is disabled so the document
// is freed exactly once.
struct XmlElement::Document {
    explicit Document(xmlDocPtr document) : document(document) {}
    ~Document() { xmlFreeDoc(document); }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    xmlDocPtr document;
};

namespace {

xmlNodePtr asNode(void* node) { return static_cast<xmlNodePtr>(node); }

// Points at the view's bytes without copying. libxml reads up to a NUL, so callers pass the data
// of a std::string, as attribute and nodesForXPath do.
const xmlChar* xml(std::string_view text) { return reinterpret_cast<const xmlChar*>(text.data()); }

// Copies a libxml-allocated text and frees it; a null text gives an empty string.
std::string takeText(xmlChar* text) {
    if (text == nullptr) return {};
    std::string result(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return result;
}

}  // namespace

// libxml's global setup runs once per process. Texts over INT_MAX bytes are refused because
// xmlReadMemory takes an int length. A document without a root element gives nothing, and its
// owner frees it on return.
std::optional<XmlElement> XmlElement::parse(std::string_view text) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    if (text.size() > INT_MAX) return std::nullopt;
    // In-process texts are UTF-8, so the declaration's encoding is overruled;
    // errors are answered by the result, not printed.
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", kOptions);
    if (document == nullptr) return std::nullopt;
    auto owner = std::make_shared<Document>(document);
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (root == nullptr) return std::nullopt;
    return XmlElement(std::move(owner), root);
}

std::string XmlElement::name() const {
    const xmlChar* name = asNode(node_)->name;
    return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

// For example, <a>hi</a> reads its single text node in place, and <a/> gives empty.
// <a>x<b>y</b></a> falls through to xmlNodeGetContent, which concatenates descendant text into
// "xy".
std::string XmlElement::stringValue() const {
    // Most elements hold one text: read it in place instead of collecting.
    const xmlNodePtr node = asNode(node_);
    const xmlNodePtr only = node->type == XML_ELEMENT_NODE ? node->children : nullptr;
    if (only != nullptr && only->next == nullptr && only->type == XML_TEXT_NODE) {
        return only->content ? std::string(reinterpret_cast<const char*>(only->content)) : std::string();
    }
    if (node->type == XML_ELEMENT_NODE && node->children == nullptr) return {};
    return takeText(xmlNodeGetContent(node));
}

// xmlGetProp returns a fresh copy, which takeText frees. A missing attribute gives nothing, while
// a present empty one gives an empty string.
std::optional<std::string> XmlElement::attribute(std::string_view name) const {
    const std::string key(name);
    xmlChar* value = xmlGetProp(asNode(node_), xml(key));
    if (value == nullptr) return std::nullopt;
    return takeText(value);
}

// Text, comment and other non-element children are skipped.
std::vector<XmlElement> XmlElement::children() const {
    std::vector<XmlElement> result;
    for (xmlNodePtr child = asNode(node_)->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) result.push_back(XmlElement(document_, child));
    }
    return result;
}

std::vector<XmlElement> XmlElement::elementsForName(std::string_view name) const {
    std::vector<XmlElement> result;
    // The match on name() is exact and case-sensitive.
    for (auto& child : children()) {
        if (child.name() == name) result.push_back(std::move(child));
    }
    return result;
}

// Evaluates with this node as the context node, so relative paths start here. Results that are not
// node sets, such as numbers, strings and booleans, give empty. Selected nodes may be attributes
// or text as well as elements; each is wrapped sharing this document.
std::vector<XmlElement> XmlElement::nodesForXPath(std::string_view path) const {
    std::vector<XmlElement> result;
    const std::string expression(path);
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
        xmlXPathNewContext(document_->document), xmlXPathFreeContext);
    if (!context) return result;
    context->node = asNode(node_);
    context->error = [](void*, xmlErrorPtr) {};  // an invalid expression answers nothing, silently
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> found(
        xmlXPathEvalExpression(xml(expression), context.get()), xmlXPathFreeObject);
    if (!found || found->type != XPATH_NODESET || found->nodesetval == nullptr) return result;
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
        result.push_back(XmlElement(document_, found->nodesetval->nodeTab[i]));
    }
    return result;
}

}  // namespace platform
