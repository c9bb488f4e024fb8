/*
 * Builds texts by appending to XML and finds tags in them with static functions. matchTag searches
 * ASCII lower-cased copies of the text and the name, whose positions equal those of the original.
 * It then cuts the value out of the original text, so the value keeps its case. The Find functions
 * read tags through matchTag.
 */
#include "noxautils/xml/VuSimpleXML.h"

#include "noxautils/xml/TextScan.h"

namespace noxa {

void VuSimpleXML::AddHeader() { AddHeader("1.0", "windows-1252"); }

void VuSimpleXML::AddHeader(std::string_view version, std::string_view encoding) {
    XML.append("<?xml version=\"").append(version).append("\" encoding=\"").append(encoding).append("\"?>");
}

void VuSimpleXML::AddNode(std::string_view name) { XML.append("<").append(name).append(">"); }

void VuSimpleXML::AddNodeValue(std::string_view name, std::string_view value) {
    XML.append("<").append(name).append(">").append(value).append("</").append(name).append(">\n");
}

void VuSimpleXML::CloseNode(std::string_view name) { XML.append("</").append(name).append(">"); }

VuSimpleXML::TagMatch VuSimpleXML::matchTag(std::string_view text, std::string_view name) {
    const std::string lowerText = asciiLower(text);
    const std::string lowerName = asciiLower(name);
    const std::string open = "<" + lowerName + ">";
    const size_t start = lowerText.find(open);
    // This is the first closing tag in the whole text. In "</a><a>x</a>" it lies at 0, before the
    // opening tag at 4, so no value is read.
    const size_t end = lowerText.find("</" + lowerName + ">");
    if (start != std::string::npos && end != std::string::npos && start < end) {
        const size_t valueStart = start + open.size();
        // The view points into the caller's text, which must outlive it.
        return {true, text.substr(valueStart, end - valueStart)};
    }
    return {lowerText.find("<" + lowerName + "/>") != std::string::npos, std::nullopt};
}

bool VuSimpleXML::FindVariableString(std::string_view text, std::string_view name, std::string& value,
                                     std::string_view defaultValue, bool convertToLowerCase) {
    const TagMatch match = matchTag(text, name);
    if (match.value) {
        value = convertToLowerCase ? asciiLower(*match.value) : std::string(*match.value);
    } else {
        value = std::string(defaultValue);
    }
    return match.found;
}

bool VuSimpleXML::FindVariableInt(std::string_view text, std::string_view name, int32_t& value,
                                  int32_t defaultValue) {
    std::string content;
    const bool found = FindVariableString(text, name, content, "", false);
    // A present tag whose content holds no number gives 0, not the default.
    value = found ? scanInteger<int32_t>(content).value_or(0) : defaultValue;
    return found;
}

bool VuSimpleXML::FindVariableBool(std::string_view text, std::string_view name, bool& value, bool defaultValue) {
    std::string content;
    const bool found = FindVariableString(text, name, content, "", false);
    // Only the comparison with "true" ignores case; " 1" gives false.
    value = found ? (asciiLower(content) == "true" || content == "1") : defaultValue;
    return found;
}

std::string VuSimpleXML::XMLStringWithTag(std::string_view text, std::string_view tag) {
    if (text.empty() || tag.empty()) return {};
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    // Unlike matchTag, this search is case-sensitive.
    const size_t first = text.find(open);
    if (first == std::string_view::npos || text.find(close, first) == std::string_view::npos) return {};
    const size_t start = first + open.size();
    size_t depth = 1;
    size_t closes = 0;
    // Each further opening tag raises depth, and each closing tag is counted until the two counts
    // meet. In "<a><a>x</a></a>" the second closing tag returns "<a>x</a>".
    for (size_t p = start; p + close.size() <= text.size(); ++p) {
        const std::string_view rest = text.substr(p);
        if (rest.starts_with(open)) ++depth;
        if (rest.starts_with(close) && ++closes == depth) return std::string(text.substr(start, p - start));
    }
    return {};
}

}  // namespace noxa
