#pragma once

#include <functional>
#include <optional>

#include "noxautils/ui/Geometry.h"

namespace console {

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

// The parts of a check box or radio button cell that its size depends on.
// `blankWidth` is the width of one space in the title's font.
struct ActionCellContent {
    std::optional<Size> image;
    std::optional<Size> secondImage;
    bool hasTitle = false;
    double blankWidth = 0;
    bool leftPadding = false;
};

// Measures the title within a width and height: its bounding box.
using TitleMeasure = std::function<noxa::ui::Rect(double width, double height)>;

// Margin around an action cell's content on each side.
inline constexpr double kActionCellMargin = 4;
// Extra title indent of an action cell with `leftPadding`.
inline constexpr double kActionCellLeftPadding = 10;

// The size an action cell needs within `bounds`: image, second image, a
// blank's width beside each of them when there is a title, the measured
// title, and 4 points of margin on every side.
Size actionCellSize(const ActionCellContent& content, const noxa::ui::Rect& bounds, const TitleMeasure& measure);

// Where the title is drawn: after the image and a blank (plus the left
// padding), and ending a blank before the second image.
noxa::ui::Rect actionCellTitleFrame(const ActionCellContent& content, const noxa::ui::Rect& titleRect,
                                    const noxa::ui::Rect& bounds);

// Where the second image sits: at the right edge less 4 points, centred
// vertically; an empty rectangle without one.
noxa::ui::Rect actionCellSecondImageRect(const ActionCellContent& content, const noxa::ui::Rect& bounds);

// A button cell that draws its interior inset by four paddings (the
// names keep the single "d" that callers know them by).
struct NoxaPaddingButtonCell {
    double leftPading = 5;
    double rightPading = 5;
    double topPading = 0;
    double bottomPading = 0;

    noxa::ui::Rect interiorRect(const noxa::ui::Rect& bounds) const;
};

}  // namespace console
