/*
 * Small rules for controls, free of any widget. They decide drop operations from an offer, the
 * picture name for a clickable image and the blue button's background. They also move a layer's
 * anchor to its centre without moving its picture.
 */
#include "viewer/widgets/SmallControlRules.h"

#include "noxautils/strings/TextUtils.h"

namespace viewer {

DragOperation buttonDragOperation(const DragOffer& offer) {
    return offer.sourceAllowsCopy && offer.hasFileNames ? DragOperation::Copy : DragOperation::None;
}

DragOperation imageDragOperation(const DragOffer& offer) {
    return offer.sourceAllowsLink && offer.hasFileNames ? DragOperation::Link : DragOperation::None;
}

std::string clickableImageName(const std::string& name) { return noxa::hasContent(name) ? name : std::string(); }

uint32_t overBlueBackground(bool enabled, bool hovered) {
    if (!enabled) return kOverBlueDisabled;
    return hovered ? kOverBlueHovered : kOverBlueEnabled;
}

LayerPlacement anchorAtCentre(const LayerPlacement& layer, double boundsWidth, double boundsHeight,
                              const AffineTransform& transform) {
    // A layer already anchored at its centre comes back unchanged.
    if (layer.anchorPoint == noxa::ui::Point{0.5, 0.5}) return layer;
    // Only the linear part matters for a difference of two points.
    AffineTransform linear = transform;
    linear.tx = linear.ty = 0;
    // For example, bounds of 100 by 50, anchor (0, 0), position (10, 20) and the identity
    // transform give newPoint (50, 25) and oldPoint (0, 0), so the new position is (60, 45).
    const noxa::ui::Point newPoint = linear.apply({boundsWidth * 0.5, boundsHeight * 0.5});
    const noxa::ui::Point oldPoint = linear.apply({boundsWidth * layer.anchorPoint.x, boundsHeight * layer.anchorPoint.y});
    LayerPlacement moved;
    moved.anchorPoint = {0.5, 0.5};
    moved.position = {layer.position.x - oldPoint.x + newPoint.x, layer.position.y - oldPoint.y + newPoint.y};
    return moved;
}

}  // namespace viewer
