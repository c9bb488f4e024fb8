#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace noxa {

// Reads tag values out of one text by the rules of `VuSimpleXML`'s finders
// (tags matched without regard to ASCII case, the first opening and first
// closing tag, "<name/>" present without a value); values keep the text's
// case unless asked. A reader belongs to the thread that uses it.
class NoxaXMLReader {
public:
    explicit NoxaXMLReader(std::string xml) : xmlString_(std::move(xml)) {}

    // True when the tag occurs; `result` (when given) receives the value, or
    // `defaultValue` when the tag is absent or an empty element.
    bool internalStringValueForTag(std::string_view tag, std::string* result, std::string_view defaultValue) const;
    bool containsTag(std::string_view tag) const;
    // The value or the default, lower-cased when asked (the default too).
    std::string stringValueForTag(std::string_view tag, std::string_view defaultValue,
                                  bool convertToLowercase = false) const;
    // "true" or "1" in any case give true, "false" or "0" false; anything
    // else, a missing tag included, gives the default.
    bool boolValueForTag(std::string_view tag, bool defaultValue) const;
    // The value's leading integer (white space and a sign allowed, saturated
    // when out of range); the default when the tag is absent or no number
    // starts its value.
    int32_t intValueForTag(std::string_view tag, int32_t defaultValue) const;
    int64_t integerValueForTag(std::string_view tag, int64_t defaultValue) const;
    // A reader over the tag's value; nothing when the tag has no value.
    std::optional<NoxaXMLReader> xmlReaderForTag(std::string_view tag) const;

    const std::string& xmlString() const { return xmlString_; }
    void setXmlString(std::string xml) { xmlString_ = std::move(xml); }

private:
    template <typename T>
    T numberForTag(std::string_view tag, T defaultValue) const;

    std::string xmlString_;
};

}  // namespace noxa
