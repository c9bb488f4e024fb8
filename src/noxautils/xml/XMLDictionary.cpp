#include "noxautils/xml/XMLDictionary.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>
#include <mutex>
#include <string>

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
void addEntry(ValueDictionary& dictionary, const std::string& key, Value value) {
    const auto found = dictionary.find(key);
    if (found == dictionary.end()) {
        dictionary.emplace(key, std::move(value));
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

struct Reader {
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
            if (!value.empty()) dictionary["_" + std::string(nameOf(attribute->name))] = Value(std::move(value));
        }
        for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) continue;
            if (auto value = elementValue(child, depth + 1)) {
                addEntry(dictionary, std::string(nameOf(child->name)), std::move(*value));
            }
        }
        return dictionary;
    }

    // Text, dictionary, or nothing for an empty element.
    std::optional<Value> elementValue(const xmlNode* element, size_t depth) {
        std::string text = trimmedText(element);
        ValueDictionary dictionary = entries(element, depth);
        if (dictionary.empty()) {
            if (text.empty()) return std::nullopt;
            return Value(std::move(text));
        }
        if (!text.empty()) dictionary["__text"] = Value(std::move(text));
        return Value(std::move(dictionary));
    }
};

}  // namespace

std::optional<ValueDictionary> dictionaryFromXMLString(std::string_view text) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    if (text.empty() || text.size() > INT_MAX) return std::nullopt;
    // No XML_PARSE_NOENT (substitution) and no XML_PARSE_DTDLOAD: declared
    // entities stay references, which the reader skips.
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", kOptions), xmlFreeDoc);
    if (!document) return std::nullopt;
    const xmlNode* root = xmlDocGetRootElement(document.get());
    if (root == nullptr) return std::nullopt;
    Reader reader;
    std::optional<Value> value = reader.elementValue(root, 0);
    if (reader.tooDeep) return std::nullopt;
    ValueDictionary dictionary;
    if (value) {
        if (auto* entries = value->get<ValueDictionary>()) {
            dictionary = std::move(*entries);
        } else {
            dictionary["__text"] = std::move(*value);
        }
    }
    dictionary["__name"] = Value(std::string(nameOf(root->name)));
    return dictionary;
}

}  // namespace noxa
