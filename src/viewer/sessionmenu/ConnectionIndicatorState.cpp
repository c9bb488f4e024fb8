/*
 * Turns the indicator's inputs into a `Look` and reports whether it changed, so the caller redraws
 * only then. Each setter stores its input first and then, unless the hover look is holding,
 * rebuilds the look from the stored value and direct-connection flag through `showStoredValue`;
 * `setLook` compares with the current look and keeps the new one only when it differs.
 */
#include "viewer/sessionmenu/ConnectionIndicatorState.h"

#include <algorithm>

namespace viewer {

ConnectionIndicatorState::BarColor ConnectionIndicatorState::colorForConnection(uint64_t value) {
    // Clamping first makes 7 give Green like 4; 0 falls to the default and gives Grey.
    switch (std::min(value, kMaxValue)) {
        case 1:
            return BarColor::Red;
        case 2:
            return BarColor::Orange;
        case 3:
            return BarColor::Yellow;
        case 4:
            return BarColor::Green;
        default:
            return BarColor::Grey;
    }
}

bool ConnectionIndicatorState::setLook(const Look& look) {
    if (look == look_) return false;
    look_ = look;
    return true;
}

bool ConnectionIndicatorState::showStoredValue() {
    const uint64_t value = std::min(connectionValue_, kMaxValue);
    Look look;
    look.noConnectionImage = value == 0;
    // The direct-connection image never shows with zero bars, even when the flag is set.
    look.p2pImage = value != 0 && isP2PConnection_;
    const BarColor lit = colorForConnection(value);
    for (size_t i = 0; i < look.bars.size(); ++i) look.bars[i] = i < value ? lit : BarColor::Grey;
    return setLook(look);
}

bool ConnectionIndicatorState::setConnectionValue(uint64_t value, bool hoveringEnabled) {
    connectionValue_ = std::min(value, kMaxValue);
    // The hover look stays until the mouse leaves.
    if (hoveringEnabled && isMouseEntered_) return false;
    return showStoredValue();
}

bool ConnectionIndicatorState::setIsP2PConnection(bool p2p, bool hoveringEnabled) {
    isP2PConnection_ = p2p;
    if (hoveringEnabled && isMouseEntered_) return false;
    return showStoredValue();
}

bool ConnectionIndicatorState::mouseEntered(bool hoveringEnabled) {
    isMouseEntered_ = true;
    if (!hoveringEnabled) return false;
    Look look = look_;
    look.bars.fill(BarColor::Hovered);
    return setLook(look);
}

bool ConnectionIndicatorState::mouseExited(bool hoveringEnabled) {
    isMouseEntered_ = false;
    if (!hoveringEnabled) return false;
    return showStoredValue();
}

}  // namespace viewer
