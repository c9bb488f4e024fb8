/*
 * Small readers for the web service's answers. The tag helpers each run one search for a named
 * element and differ only in what they return when it is missing. The path helpers parse the
 * answer as XML and walk child elements by name, one level per dotted segment.
 */
#include "console/backend/ComServerAnswer.h"

#include "noxautils/xml/VuSimpleXML.h"

namespace console {

std::string responseWithVariableValue(std::string_view response, std::string_view name) {
    std::string value;
    noxa::VuSimpleXML::FindVariableString(response, name, value, "", false);
    return value;
}

bool responseHasVariable(std::string_view response, std::string_view name) {
    std::string ignored;
    return noxa::VuSimpleXML::FindVariableString(response, name, ignored, "", false);
}

std::optional<std::string> responseVariable(std::string_view response, std::string_view name) {
    std::string value;
    // A missing element gives nullopt, unlike an empty one, which gives "".
    if (!noxa::VuSimpleXML::FindVariableString(response, name, value, "", false)) return std::nullopt;
    return value;
}

bool responseWithSuccess(std::string_view response) {
    // An exact string comparison, so any other spelling of the code counts as failure.
    return responseWithVariableValue(response, "retcode") == kSuccessRetcode;
}

std::vector<platform::XmlElement> responseElementsAtPath(std::string_view response, std::string_view dottedPath) {
    const auto root = platform::XmlElement::parse(response);
    if (!root) return {};
    return elementsAtPath(*root, dottedPath);
}

std::vector<platform::XmlElement> elementsAtPath(const platform::XmlElement& root, std::string_view dottedPath) {
    // The walk starts at the root, so the first segment matches the root's children.
    std::vector<platform::XmlElement> level{root};
    size_t start = 0;
    // The `<=` lets the segment after the last dot run. For "techs.tech": dot 5, name "techs",
    // start 6; then find gives npos, clamped to 10, name "tech", start 11, and the loop ends.
    while (start <= dottedPath.size()) {
        const size_t dot = std::min(dottedPath.find('.', start), dottedPath.size());
        const std::string_view name = dottedPath.substr(start, dot - start);
        std::vector<platform::XmlElement> next;
        for (const auto& element : level) {
            for (auto& child : element.elementsForName(name)) next.push_back(std::move(child));
        }
        // A segment with no matches leaves an empty level, and every later level stays empty.
        level = std::move(next);
        start = dot + 1;
    }
    return level;
}

}  // namespace console
