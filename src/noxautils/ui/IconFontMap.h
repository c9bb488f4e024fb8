#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/ui/Geometry.h"

namespace noxa::ui {

// The icon font's map from icon names to glyphs. Its file is a JSON object
// of texts: after three leading characters each holds the glyph's code in
// hexadecimal, read up to the first character that is not a hex digit;
// the low 16 bits are the glyph (one UTF-16 code unit).
class IconFontMap {
public:
    // The map of a file's text; empty (and the reason logged) when the
    // text is not a JSON object.
    static IconFontMap fromJson(std::string_view text);

    // The glyph of a name; a name with the prefix "ic_" falls back to the
    // name without it (never the other way round).
    std::optional<char16_t> qlicoCharWithName(const std::string& name) const;

    bool empty() const { return glyphs_.empty(); }
    size_t size() const { return glyphs_.size(); }

private:
    std::map<std::string, char16_t, std::less<>> glyphs_;
};

// Where a glyph of the measured size is drawn in a view: centred, then
// lowered by the font's descent. In y-up coordinates (the baseline box's
// bottom-left corner), as font metrics are given.
Point iconGlyphOrigin(double boundsWidth, double boundsHeight, double glyphWidth, double glyphHeight,
                                double descender);

}  // namespace noxa::ui
