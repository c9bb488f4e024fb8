#pragma once

namespace console {

struct HeaderRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const HeaderRect&) const = default;
};

struct HeaderLayout {
    HeaderRect icon;  // empty without an icon
    HeaderRect text;
};

// Where a table header draws its sort icon and its text in the cell frame:
// the icon keeps its proportions, limited by the frame's height and by its
// width less 10; it leads the text (5 points in, 5 points before the text)
// or, without text, is centred in the text area.
HeaderLayout tableHeaderLayout(const HeaderRect& frame, double iconWidth, double iconHeight, bool hasText);

}  // namespace console
