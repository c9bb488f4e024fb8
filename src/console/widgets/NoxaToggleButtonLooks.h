#pragma once

#include "console/widgets/ButtonLooks.h"

namespace console {

// The toggle button's colour sets: the action button's, with the pop-up
// border while the pointer is over it.
ControlColorTable toggleButtonColors();
// Its arrow: up while off, down while on.
ImageNameTable toggleButtonImageNames();
// The arrow's side, at the button's right end.
inline constexpr double kToggleArrowSide = 14;

}  // namespace console
