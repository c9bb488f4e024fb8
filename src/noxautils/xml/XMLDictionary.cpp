#include "noxautils/xml/XMLDictionary.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace noxa {

namespace {

std::string_view nameOf(const xmlChar* name) {
    return name == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(name));
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

bool isText(const xmlNode* node) { return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE; }

// The text and CDATA children only: entity references are not followed.
std::string directText(const xmlNode* node) {
    std::string text;
    for (const xmlNode* child = node; child != nullptr; child = child->next) {
        if (isText(child) && child->content != nullptr) {
            text += nameOf(child->content);
        }
    }
    return text;
}

// The element's own text, trimmed. Most elements hold one text node or
// none: those are read in place rather than collected first.
std::string trimmedText(const xmlNode* element) {
    const xmlNode* first = element->children;
    if (first == nullptr) return {};
    if (first->next == nullptr && isText(first)) return std::string(trimmed(nameOf(first->content)));
    return std::string(trimmed(directText(first)));
}

// Adds a value under a key, turning a repeated key into an array.
void addEntry(ValueDictionary& dictionary, std::string_view key, Value value) {
    const auto found = dictionary.lower_bound(key);
    if (found == dictionary.end() || found->first != key) {
        dictionary.emplace_hint(found, std::string(key), std::move(value));
        return;
    }
    if (auto* array = found->second.get<ValueArray>()) {
        array->push_back(std::move(value));
        return;
    }
    ValueArray array;
    array.push_back(std::move(found->second));
    array.push_back(std::move(value));
    found->second = Value(std::move(array));
}

// An element's value once its trimmed own text and its entries are known:
// text, dictionary, or nothing for an empty element.
std::optional<Value> elementValueOf(std::string text, ValueDictionary dictionary) {
    if (dictionary.empty()) {
        if (text.empty()) return std::nullopt;
        return Value(std::move(text));
    }
    if (!text.empty()) dictionary["__text"] = Value(std::move(text));
    return Value(std::move(dictionary));
}

// The document's dictionary: the root's entries (or its text) and its name.
ValueDictionary documentDictionary(std::optional<Value> value, std::string rootName) {
    ValueDictionary dictionary;
    if (value) {
        if (auto* entries = value->get<ValueDictionary>()) {
            dictionary = std::move(*entries);
        } else {
            dictionary["__text"] = std::move(*value);
        }
    }
    dictionary["__name"] = Value(std::move(rootName));
    return dictionary;
}

// No XML_PARSE_NOENT (substitution) and no XML_PARSE_DTDLOAD: declared
// entities stay references, which the readers skip.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Reads a document through libxml2's tree.
struct TreeReader {
    bool tooDeep = false;

    // The element's entries: attributes, child elements and its own text.
    ValueDictionary entries(const xmlNode* element, size_t depth) {
        ValueDictionary dictionary;
        if (depth > kMaxXMLDictionaryDepth) {
            tooDeep = true;
            return dictionary;
        }
        for (const xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
            std::string value = directText(attribute->children);
            if (value.empty()) continue;
            std::string key(1, '_');
            key += nameOf(attribute->name);
            dictionary[key] = Value(std::move(value));
        }
        for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) continue;
            if (auto value = elementValue(child, depth + 1)) {
                addEntry(dictionary, nameOf(child->name), std::move(*value));
            }
        }
        return dictionary;
    }

    std::optional<Value> elementValue(const xmlNode* element, size_t depth) {
        std::string text = trimmedText(element);
        return elementValueOf(std::move(text), entries(element, depth));
    }

    static std::optional<ValueDictionary> read(std::string_view text) {
        std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
            xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", kParseOptions), xmlFreeDoc);
        if (!document) return std::nullopt;
        const xmlNode* root = xmlDocGetRootElement(document.get());
        if (root == nullptr) return std::nullopt;
        TreeReader reader;
        std::optional<Value> value = reader.elementValue(root, 0);
        if (reader.tooDeep) return std::nullopt;
        return documentDictionary(std::move(value), std::string(nameOf(root->name)));
    }
};

// Reads a document from libxml2's parsing events, building no tree: the
// same dictionary as the tree reader for every document without a document
// type declaration. With one, the document may declare entities, whose
// references the tree keeps as references: the reader stops and says so.
struct StreamReader {
    struct OpenElement {
        ValueDictionary entries;
        std::string text;
    };
    std::vector<OpenElement> open;
    std::optional<Value> rootValue;
    std::string rootName;
    bool rootClosed = false;
    bool tooDeep = false;
    bool sawDocumentType = false;

    static StreamReader& of(void* context) {
        return *static_cast<StreamReader*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    }

    // The name the tree gives an element or attribute: a prefix that no
    // namespace declares stays part of it.
    static std::string qualifiedName(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
        std::string name;
        if (prefix != nullptr && uri == nullptr) name.append(nameOf(prefix)).append(":");
        return name.append(nameOf(localName));
    }

    // An attribute's value as the parser hands it over keeps each "&" as
    // the reference "&#38;", which the tree turns back into the character.
    static std::string attributeText(const xmlChar* begin, const xmlChar* end) {
        const std::string_view raw(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
        constexpr std::string_view kAmpersand = "&#38;";
        std::string value;
        value.reserve(raw.size());
        size_t at = 0;
        for (size_t found = raw.find(kAmpersand); found != std::string_view::npos;
             found = raw.find(kAmpersand, at)) {
            value.append(raw.substr(at, found - at)).push_back('&');
            at = found + kAmpersand.size();
        }
        return value.append(raw.substr(at));
    }

    static void trimInPlace(std::string& text) {
        const std::string_view kept = trimmed(text);
        if (kept.size() == text.size()) return;
        if (kept.empty()) {
            text.clear();
            return;
        }
        const size_t first = static_cast<size_t>(kept.data() - text.data());
        text.erase(first + kept.size());
        text.erase(0, first);
    }

    static void startElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**,
                             int attributeCount, int, const xmlChar** attributes) {
        StreamReader& reader = of(context);
        if (reader.open.size() > kMaxXMLDictionaryDepth) {
            reader.tooDeep = true;
            xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
            return;
        }
        OpenElement& element = reader.open.emplace_back();
        // Five pointers an attribute: local name, prefix, namespace, value, value end.
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar** attribute = attributes + 5 * i;
            std::string value = attributeText(attribute[3], attribute[4]);
            if (value.empty()) continue;
            std::string key(1, '_');
            key += qualifiedName(attribute[0], attribute[1], attribute[2]);
            element.entries[key] = Value(std::move(value));
        }
    }

    static void endElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
        StreamReader& reader = of(context);
        if (reader.open.empty()) return;
        OpenElement& element = reader.open.back();
        trimInPlace(element.text);
        std::optional<Value> value = elementValueOf(std::move(element.text), std::move(element.entries));
        reader.open.pop_back();
        if (reader.open.empty()) {
            reader.rootValue = std::move(value);
            reader.rootName = qualifiedName(localName, prefix, uri);
            reader.rootClosed = true;
        } else if (value) {
            OpenElement& parent = reader.open.back();
            if (prefix == nullptr || uri != nullptr) {
                addEntry(parent.entries, nameOf(localName), std::move(*value));
            } else {
                addEntry(parent.entries, qualifiedName(localName, prefix, uri), std::move(*value));
            }
        }
    }

    // Text and CDATA alike; entity references are not followed.
    static void characters(void* context, const xmlChar* text, int length) {
        StreamReader& reader = of(context);
        if (!reader.open.empty()) reader.open.back().text.append(reinterpret_cast<const char*>(text), length);
    }

    static void documentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        of(context).sawDocumentType = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    }

    // Nothing when the text is not a well-formed document or nests too
    // deep; `sawDocumentType` when it stopped at a document type.
    std::optional<ValueDictionary> read(std::string_view text) {
        std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(xmlNewParserCtxt(), xmlFreeParserCtxt);
        if (!parser || parser->sax == nullptr) return std::nullopt;
        xmlSAXHandler& handler = *parser->sax;
        handler = xmlSAXHandler{};
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = startElement;
        handler.endElementNs = endElement;
        handler.characters = characters;
        // The same callback for blanks, so that none are told apart and dropped.
        handler.ignorableWhitespace = characters;
        handler.cdataBlock = characters;
        handler.internalSubset = documentType;
        parser->_private = this;
        open.reserve(16);
        // Reads as xmlReadMemory does (the same options and forced encoding);
        // with no tree-building callbacks there is no document to free.
        xmlDocPtr document = xmlCtxtReadMemory(parser.get(), text.data(), static_cast<int>(text.size()), nullptr,
                                               "UTF-8", kParseOptions);
        if (document != nullptr) xmlFreeDoc(document);
        if (sawDocumentType || tooDeep || !parser->wellFormed || !rootClosed) return std::nullopt;
        return documentDictionary(std::move(rootValue), std::move(rootName));
    }
};

}  // namespace

std::optional<ValueDictionary> dictionaryFromXMLString(std::string_view text) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    if (text.empty() || text.size() > INT_MAX) return std::nullopt;
    // Most documents are read as a stream; building libxml2's tree and
    // walking it costs as much again. A document with a document type goes
    // through the tree, which keeps its declared entities as references.
    StreamReader stream;
    auto dictionary = stream.read(text);
    if (stream.sawDocumentType) return TreeReader::read(text);
    return dictionary;
}

}  // namespace noxa
