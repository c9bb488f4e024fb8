/*
 * Builds the toggle's tables: a copy of the action button colours with only the hover border
 * replaced, and an arrow name for each check state.
 */
#include "console/widgets/NoxaToggleButtonLooks.h"

namespace console {

ControlColorTable toggleButtonColors() {
    ControlColorTable table = actionButtonColors();
    table[NoxaControlState::hover].borderColor = KitColor::named("popup_button_border");
    return table;
}

ImageNameTable toggleButtonImageNames() { return {{CheckState::off, "pointer_up"}, {CheckState::on, "pointer_down"}}; }

}  // namespace console
