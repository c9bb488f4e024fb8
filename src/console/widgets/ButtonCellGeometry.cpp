/*
 * Computes action-cell layout with pure functions over the cell's content and bounds, measuring
 * the title through a caller-supplied callback. actionCellTitleFrame relies on
 * actionCellSecondImageRect to end the title before the second image.
 */
#include "console/widgets/ButtonCellGeometry.h"

#include <algorithm>

namespace console {

Size actionCellSize(const ActionCellContent& content, const noxa::ui::Rect& bounds, const TitleMeasure& measure) {
    const double imageWidth = content.image ? content.image->width : 0;
    const double secondWidth = content.secondImage ? content.secondImage->width : 0;
    double spacing = 0;
    if (content.hasTitle) {
        if (content.image) spacing += content.blankWidth;
        if (content.secondImage) spacing += content.blankWidth;
    }
    // For example, bounds 200 wide with images 16 and 12, a titled cell and a blank of 4 give
    // spacing 8, so 200 - 8 - 16 - 12 - 8 = 156.
    const double available = bounds.width - 2 * kActionCellMargin - imageWidth - secondWidth - spacing;
    noxa::ui::Rect title;
    // Without a title or a measure, the title box stays default-constructed.
    if (content.hasTitle && measure) title = measure(available, bounds.height);
    // The measured box's origin is added, so a title offset inside its box still counts toward the
    // size.
    const double width = imageWidth + secondWidth + spacing + title.x + title.width;
    const double height = std::max({content.image ? content.image->height : 0,
                                    content.secondImage ? content.secondImage->height : 0, title.y + title.height});
    return {width + 2 * kActionCellMargin, height + 2 * kActionCellMargin};
}

noxa::ui::Rect actionCellTitleFrame(const ActionCellContent& content, const noxa::ui::Rect& titleRect,
                                    const noxa::ui::Rect& bounds) {
    noxa::ui::Rect frame = titleRect;
    if (content.image) frame.x += content.blankWidth;
    if (content.leftPadding) frame.x += kActionCellLeftPadding;
    // The width runs from x 0 to one blank before the second image, regardless of the shifted
    // origin.
    if (content.secondImage) frame.width = actionCellSecondImageRect(content, bounds).x - content.blankWidth;
    return frame;
}

noxa::ui::Rect actionCellSecondImageRect(const ActionCellContent& content, const noxa::ui::Rect& bounds) {
    if (!content.secondImage) return {};
    const Size image = *content.secondImage;
    return {bounds.width - image.width - kActionCellMargin, (bounds.height - image.height) / 2, image.width,
            image.height};
}

// With the default paddings, a 100-wide bound gives an interior starting 5 in and 90 wide.
noxa::ui::Rect NoxaPaddingButtonCell::interiorRect(const noxa::ui::Rect& bounds) const {
    return {bounds.x + leftPading, bounds.y + topPading, bounds.width - leftPading - rightPading,
            bounds.height - topPading - bottomPading};
}

}  // namespace console
