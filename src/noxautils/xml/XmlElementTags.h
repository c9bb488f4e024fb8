#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/XmlElement.h"

namespace noxa {

// The library's readings of parsed XML elements.

// The text of the element's single direct child element named `tag`; the
// default when there are none or several.
std::string textForTag(const platform::XmlElement& element, std::string_view tag, std::string_view defaultValue);
// That text's leading unsigned integer (white space and "+" allowed,
// saturated when out of range); the default when the child is missing or no
// number starts its text.
uint64_t uIntegerForTag(const platform::XmlElement& element, std::string_view tag, uint64_t defaultValue);
uint32_t unsignedIntForTag(const platform::XmlElement& element, std::string_view tag, uint32_t defaultValue);

// The root element of `text`, or nothing (logged as an error naming the
// caller's operation) when the text is not a valid document.
std::optional<platform::XmlElement> safe_elementFromXMLString(std::string_view text, std::string_view caller);

}  // namespace noxa
