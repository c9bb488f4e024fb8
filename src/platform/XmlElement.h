#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One node of a parsed XML document, with path queries: the stand-in for the
// platform's XML element reader. Copies share the document, which lives as
// long as any node of it.
//
// Parsing never loads external entities or DTDs and never touches the
// network. Thread safety: a document belongs to the thread that uses it.
class XmlElement {
public:
    // The root element of `text` (UTF-8, whatever its declaration names), or
    // nothing when the text is not a well-formed document.
    static std::optional<XmlElement> parse(std::string_view text);

    // The element's name (for other nodes: the node's name, e.g. "text").
    std::string name() const;
    // The text of the node and all its descendants, in document order.
    std::string stringValue() const;
    // The value of an attribute, or nothing.
    std::optional<std::string> attribute(std::string_view name) const;
    // The direct child elements, all or those with the given name.
    std::vector<XmlElement> children() const;
    std::vector<XmlElement> elementsForName(std::string_view name) const;
    // The nodes an XPath 1.0 expression selects with this node as context;
    // empty when the expression is invalid or selects no nodes.
    std::vector<XmlElement> nodesForXPath(std::string_view path) const;

    struct Document;

private:
    XmlElement(std::shared_ptr<Document> document, void* node) : document_(std::move(document)), node_(node) {}
    std::shared_ptr<Document> document_;
    void* node_;  // an xmlNode of the document
};

}  // namespace platform
