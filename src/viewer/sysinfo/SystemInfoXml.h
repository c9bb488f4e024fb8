#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/XmlElement.h"
#include "viewer/sysinfo/SystemInfoRecords.h"

// How the parsing reads a reply's elements. Every reading of an absent
// element gives nothing, so a parse goes on over a reply that lacks parts.
namespace viewer::sysinfo_xml {

using Element = std::optional<platform::XmlElement>;

// The first child element named `name`.
Element child(const Element& element, std::string_view name);
// Its whole text content; nothing when the child is absent.
OptionalText childText(const Element& element, std::string_view name);
// The texts of the first children of `element`, one pass over them: the
// records read several children of each element.
class Children {
public:
    explicit Children(const Element& element);
    OptionalText text(std::string_view name) const;
    std::string textOr(std::string_view name, std::string fallback = {}) const {
        return text(name).value_or(std::move(fallback));
    }
    Element element(std::string_view name) const;

private:
    std::vector<std::pair<std::string, platform::XmlElement>> children_;
};

// Every element at a dotted path below `root`: the first child of each
// intermediate name, then every child with the last name, in document
// order. Names compare case-sensitively.
void forEachAtPath(const Element& root, std::string_view path, const std::function<void(const Element&)>& visit);

// A row of texts that ends at the first missing one.
SystemInfoRow rowOf(std::initializer_list<OptionalText> texts);

// An integer read from the start of a text: optional sign and leading
// digits after white space; 0 for no digits or no text.
int64_t readInteger(const OptionalText& text);
// A floating-point number read the same way; 0 for none.
double readDouble(const OptionalText& text);

}  // namespace viewer::sysinfo_xml
