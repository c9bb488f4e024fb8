/*
 * Walks a reply's element tree for the parsing: lookups by child name, a one-pass store of an
 * element's children, iteration along a dotted path, rows cut at the first missing text, and
 * number reads that ignore the locale. Each function takes an optional element and gives nothing
 * or zero when it or the wanted child is absent, so callers chain lookups without checking each
 * step.
 */
#include "viewer/sysinfo/SystemInfoXml.h"

#include <charconv>
#include <system_error>

#include "noxautils/xml/TextScan.h"

namespace viewer::sysinfo_xml {

// An absent parent gives nothing, so a lookup on a failed lookup stays empty instead of failing.
Element child(const Element& element, std::string_view name) {
    if (!element) return std::nullopt;
    for (auto& node : element->children()) {
        if (node.name() == name) return node;
    }
    return std::nullopt;
}

OptionalText childText(const Element& element, std::string_view name) {
    const auto found = child(element, name);
    if (!found) return std::nullopt;
    return found->stringValue();
}

Children::Children(const Element& element) {
    if (!element) return;
    // Stores each child beside its name in document order; with duplicate names, text and element
    // both return the first.
    for (auto& node : element->children()) children_.emplace_back(node.name(), node);
}

OptionalText Children::text(std::string_view name) const {
    for (const auto& [childName, node] : children_) {
        if (childName == name) return node.stringValue();
    }
    return std::nullopt;
}

Element Children::element(std::string_view name) const {
    for (const auto& [childName, node] : children_) {
        if (childName == name) return node;
    }
    return std::nullopt;
}

void forEachAtPath(const Element& root, std::string_view path, const std::function<void(const Element&)>& visit) {
    Element at = root;
    size_t start = 0;
    for (;;) {
        // Example: "a.b.c" steps into the first "a", then its first "b", and visits every "c"; a
        // path without dots visits root's children of that name. A missing intermediate element
        // ends the walk with no visits.
        const size_t dot = path.find('.', start);
        const std::string_view name = path.substr(start, dot == std::string_view::npos ? path.npos : dot - start);
        if (!at) return;
        if (dot == std::string_view::npos) {
            for (auto& node : at->children()) {
                if (node.name() == name) visit(Element(node));
            }
            return;
        }
        at = child(at, name);
        start = dot + 1;
    }
}

SystemInfoRow rowOf(std::initializer_list<OptionalText> texts) {
    SystemInfoRow row;
    row.reserve(texts.size());
    for (const auto& text : texts) {
        // Example: {"x", nothing, "z"} gives ["x"], so a row the reply cut short keeps only its
        // leading cells.
        if (!text) break;
        row.push_back(*text);
    }
    return row;
}

int64_t readInteger(const OptionalText& text) {
    if (!text) return 0;
    return noxa::scanInteger<int64_t>(*text).value_or(0);
}

double readDouble(const OptionalText& text) {
    if (!text) return 0;
    // from_chars, not strtod: the agent writes a decimal point whatever the
    // technician's locale.
    const std::string_view all(*text);
    size_t i = all.find_first_not_of(" \t\n\r\v\f");
    if (i == std::string_view::npos) return 0;
    // from_chars takes neither leading white space nor a plus sign, so both are skipped here,
    // while a minus is left for it. Example: " +2.5" gives 2.5 and "abc" gives 0.
    if (all[i] == '+') ++i;
    double value = 0;
    const auto [end, error] = std::from_chars(all.data() + i, all.data() + all.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

}  // namespace viewer::sysinfo_xml
