#pragma once

#include <cstdint>
#include <string>

#include "noxautils/ui/Geometry.h"

namespace viewer {

// What a drag over a control carries, as the control sees it.
struct DragOffer {
    bool sourceAllowsCopy = false;
    bool sourceAllowsLink = false;
    bool hasFileNames = false;
};
enum class DragOperation { None, Copy, Link };

// The standard button takes dropped files as a copy.
DragOperation buttonDragOperation(const DragOffer& offer);
// The image controls take them as a link.
DragOperation imageDragOperation(const DragOffer& offer);

// The clickable image's picture for a change; empty when the image stays
// as it is (a name without content).
std::string clickableImageName(const std::string& name);

// Background colours of the blue push button.
inline constexpr uint32_t kOverBlueEnabled = 0x009FE0;
inline constexpr uint32_t kOverBlueDisabled = 0xA6DDF4;
inline constexpr uint32_t kOverBlueHovered = 0xC0C0C0;
uint32_t overBlueBackground(bool enabled, bool hovered);

// A 2-D affine transform (the layer's): x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;
    noxa::ui::Point apply(noxa::ui::Point point) const {
        return {a * point.x + c * point.y + tx, b * point.x + d * point.y + ty};
    }
};

// A layer's anchor and position; moving the anchor to the centre keeps the
// picture where it is, so rotations and scaling turn around the centre.
struct LayerPlacement {
    noxa::ui::Point anchorPoint{0.5, 0.5};
    noxa::ui::Point position;
};
LayerPlacement anchorAtCentre(const LayerPlacement& layer, double boundsWidth, double boundsHeight,
                              const AffineTransform& transform);

}  // namespace viewer
