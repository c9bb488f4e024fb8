/*
 * Reads the icon font's table from JSON into a sorted map of name to glyph, and looks glyphs up by
 * name with an "ic_" fallback. It also works out where a measured glyph sits inside a view.
 */
#include "noxautils/ui/IconFontMap.h"

#include <nlohmann/json.hpp>

#include "noxautils/log/Log.h"

namespace noxa::ui {

namespace {

// Skips the first three characters whatever they are: "xyze8b6" gives 0xE8B6. A value of three
// characters or fewer gives 0, and "xyz12345" gives 0x12345 before the final mask leaves 0x2345.
char16_t glyphOfValue(const std::string& value) {
    uint32_t code = 0;
    for (size_t index = 3; index < value.size(); ++index) {
        const char character = value[index];
        uint32_t digit = 0;
        if (character >= '0' && character <= '9') {
            digit = static_cast<uint32_t>(character - '0');
        } else if (character >= 'a' && character <= 'f') {
            digit = static_cast<uint32_t>(character - 'a' + 10);
        } else if (character >= 'A' && character <= 'F') {
            digit = static_cast<uint32_t>(character - 'A' + 10);
        } else {
            break;
        }
        // Only the low 16 bits are kept, so longer numbers cannot overflow.
        code = ((code << 4) | digit) & 0xFFFFF;
    }
    return static_cast<char16_t>(code & 0xFFFF);
}

}  // namespace

IconFontMap IconFontMap::fromJson(std::string_view text) {
    IconFontMap map;
    // Parsing with exceptions off turns malformed text into a discarded value rather than a throw.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        noxa::log::error("[NoxaQLIco::load] Couldn't create object with JSON data: {}",
                         json.is_discarded() ? "not JSON" : "not an object");
        return map;
    }
    for (const auto& [name, value] : json.items()) {
        // Members whose value is not a string are skipped without a log.
        if (value.is_string()) map.glyphs_.emplace(name, glyphOfValue(value.get<std::string>()));
    }
    return map;
}

std::optional<char16_t> IconFontMap::qlicoCharWithName(const std::string& name) const {
    if (const auto found = glyphs_.find(name); found != glyphs_.end()) return found->second;
    if (name.starts_with("ic_")) {
        // The map's transparent comparator lets the view without the prefix be looked up without
        // building a new string.
        if (const auto found = glyphs_.find(std::string_view(name).substr(3)); found != glyphs_.end()) {
            return found->second;
        }
    }
    return std::nullopt;
}

Point iconGlyphOrigin(double boundsWidth, double boundsHeight, double glyphWidth, double glyphHeight,
                                double descender) {
    // For example, bounds of 20 by 20, a glyph of 12 by 10 and a descender of -3 give the origin
    // (4, 2).
    return {(boundsWidth - glyphWidth) / 2, (boundsHeight - glyphHeight) / 2 + descender};
}

}  // namespace noxa::ui
