#pragma once

#include "noxautils/ui/Geometry.h"

namespace viewer {

// The scrolling of a clip view that centres a document smaller than
// itself and keeps the same document point in its middle when either
// changes size. Arithmetic in single precision, rounded to whole points
// with halves away from zero.
class ClipCentring {
public:
    struct Size {
        double width = 0;
        double height = 0;
    };

    // The allowed origin for a proposed one; records the document point
    // that it puts in the middle.
    noxa::ui::Point constrainScrollPoint(noxa::ui::Point proposed, Size document, Size clip);
    // The origin that brings the recorded point back to the middle.
    noxa::ui::Point centerView(Size document, Size clip);

    // The document point, as fractions of its size, in the middle.
    noxa::ui::Point viewPoint() const { return viewPoint_; }

private:
    noxa::ui::Point viewPoint_;
};

}  // namespace viewer
