/*
 * Helpers that read one named child element of a parsed XML element as text or as an unsigned
 * number, falling back to the caller's default, and a parse wrapper that logs failure. Each reader
 * goes through singleChildText, so a missing child and a repeated child are treated alike.
 */
#include "noxautils/xml/XmlElementTags.h"

#include "noxautils/log/Log.h"
#include "noxautils/xml/TextScan.h"

namespace noxa {

namespace {

std::optional<std::string> singleChildText(const platform::XmlElement& element, std::string_view tag) {
    const auto children = element.elementsForName(tag);
    // Two children with the same name count as ambiguous and give the default, just as no child
    // does.
    if (children.size() != 1) return std::nullopt;
    return children.front().stringValue();
}

template <typename T>
T numberForTag(const platform::XmlElement& element, std::string_view tag, T defaultValue) {
    const auto text = singleChildText(element, tag);
    if (!text) return defaultValue;
    // A text like "  +42abc" yields 42; a text with no leading digits, such as "abc", gives the
    // default.
    return scanInteger<T>(*text).value_or(defaultValue);
}

}  // namespace

std::string textForTag(const platform::XmlElement& element, std::string_view tag, std::string_view defaultValue) {
    return singleChildText(element, tag).value_or(std::string(defaultValue));
}

uint64_t uIntegerForTag(const platform::XmlElement& element, std::string_view tag, uint64_t defaultValue) {
    return numberForTag<uint64_t>(element, tag, defaultValue);
}

uint32_t unsignedIntForTag(const platform::XmlElement& element, std::string_view tag, uint32_t defaultValue) {
    return numberForTag<uint32_t>(element, tag, defaultValue);
}

std::optional<platform::XmlElement> safe_elementFromXMLString(std::string_view text, std::string_view caller) {
    auto root = platform::XmlElement::parse(text);
    // The text may be a back-end answer holding keys or passwords, so the
    // log names its length, not its content.
    if (!root) noxa::log::error("[{}] Can't create XML instance with given string: ({} bytes)", caller, text.size());
    return root;
}

}  // namespace noxa
