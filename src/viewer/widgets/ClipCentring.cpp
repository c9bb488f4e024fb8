/*
 * Computes a clip view's scroll origin one axis at a time. constrainScrollPoint clamps a proposed
 * origin into the document, or centres a document narrower than the clip. It then records the
 * document point at the clip's middle, as fractions of the document size. centerView turns that
 * recorded point back into a proposed origin for the new sizes and sends it through
 * constrainScrollPoint, so both paths round and record the point the same way.
 */
#include "viewer/widgets/ClipCentring.h"

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

// Worked example: a document of 100 in a clip of 300 gives (100 - 300) * 0.5 = -100, a negative
// origin that centres it. A document of 500 in a clip of 200 with 400 proposed clamps to 300. The
// clamp range is never inverted, because that branch runs only when clip <= document.
float allowedOrigin(float proposed, float document, float clip) {
    float origin = clip > document ? (document - clip) * 0.5F : std::clamp(proposed, 0.0F, document - clip);
    return std::round(origin);
}

}  // namespace

noxa::ui::Point ClipCentring::constrainScrollPoint(noxa::ui::Point proposed, Size document, Size clip) {
    const auto documentWidth = static_cast<float>(document.width);
    const auto documentHeight = static_cast<float>(document.height);
    const auto clipWidth = static_cast<float>(clip.width);
    const auto clipHeight = static_cast<float>(clip.height);
    const float x = allowedOrigin(static_cast<float>(proposed.x), documentWidth, clipWidth);
    const float y = allowedOrigin(static_cast<float>(proposed.y), documentHeight, clipHeight);
    // A document of no size has no point to keep (and no fraction of it).
    const auto fraction = [](float middle, float size) { return size > 0 ? middle / size : 0.0F; };
    // Example: a clip of 200 at x = 300 over a document of 500 records (100 + 300) / 500 = 0.8.
    viewPoint_ = {fraction(clipWidth * 0.5F + x, documentWidth), fraction(clipHeight * 0.5F + y, documentHeight)};
    return {x, y};
}

noxa::ui::Point ClipCentring::centerView(Size document, Size clip) {
    const auto axis = [](float fraction, float documentSize, float clipSize) {
        // The smaller-document test matches allowedOrigin's, so a centred document stays centred
        // after constrainScrollPoint.
        const float origin = documentSize < clipSize ? (documentSize - clipSize) * 0.5F
                                                     : fraction * documentSize - clipSize * 0.5F;
        return std::round(origin);
    };
    const noxa::ui::Point proposed{
        axis(static_cast<float>(viewPoint_.x), static_cast<float>(document.width), static_cast<float>(clip.width)),
        axis(static_cast<float>(viewPoint_.y), static_cast<float>(document.height), static_cast<float>(clip.height))};
    return constrainScrollPoint(proposed, document, clip);
}

}  // namespace viewer
