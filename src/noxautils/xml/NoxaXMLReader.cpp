/*
 * Answers questions about tags in one stored text by calling VuSimpleXML::matchTag, which searches
 * the whole text again on each call. The string accessor copies out the match or the default, and
 * the boolean and number accessors read that string.
 */
#include "noxautils/xml/NoxaXMLReader.h"

#include "noxautils/xml/TextScan.h"
#include "noxautils/xml/VuSimpleXML.h"

namespace noxa {

bool NoxaXMLReader::internalStringValueForTag(std::string_view tag, std::string* result,
                                              std::string_view defaultValue) const {
    const auto match = VuSimpleXML::matchTag(xmlString_, tag);
    // The match is a view into xmlString_, so the value is copied out here.
    if (result) *result = std::string(match.value.value_or(defaultValue));
    return match.found;
}

bool NoxaXMLReader::containsTag(std::string_view tag) const { return internalStringValueForTag(tag, nullptr, ""); }

std::string NoxaXMLReader::stringValueForTag(std::string_view tag, std::string_view defaultValue,
                                             bool convertToLowercase) const {
    std::string value;
    internalStringValueForTag(tag, &value, defaultValue);
    return convertToLowercase ? asciiLower(value) : value;
}

bool NoxaXMLReader::boolValueForTag(std::string_view tag, bool defaultValue) const {
    // The value is lower-cased so that "TRUE" matches. An absent tag or an empty element gives "",
    // which falls through to the default.
    const std::string value = stringValueForTag(tag, "", true);
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    return defaultValue;
}

template <typename T>
T NoxaXMLReader::numberForTag(std::string_view tag, T defaultValue) const {
    std::string value;
    // A tag that is present but not numeric also gives the default: " -12kg" gives -12, while "kg"
    // or an empty element gives the default.
    if (!internalStringValueForTag(tag, &value, "")) return defaultValue;
    return scanInteger<T>(value).value_or(defaultValue);
}

int32_t NoxaXMLReader::intValueForTag(std::string_view tag, int32_t defaultValue) const {
    return numberForTag<int32_t>(tag, defaultValue);
}

int64_t NoxaXMLReader::integerValueForTag(std::string_view tag, int64_t defaultValue) const {
    return numberForTag<int64_t>(tag, defaultValue);
}

std::optional<NoxaXMLReader> NoxaXMLReader::xmlReaderForTag(std::string_view tag) const {
    const auto match = VuSimpleXML::matchTag(xmlString_, tag);
    // An empty element or an absent tag gives nothing, while "<a></a>" gives a reader over "".
    if (!match.value) return std::nullopt;
    return NoxaXMLReader(std::string(*match.value));
}

}  // namespace noxa
