/*
 * Moves a kit button between normal, disabled, hover and active on enable, pointer and click
 * events. Every event goes through setCurrentState, and its true answer tells the caller to lay
 * out again.
 */
#include "console/widgets/ControlStateMachine.h"

namespace console {

bool ControlStateMachine::setCurrentState(NoxaControlState state) {
    if (state == state_) return false;
    state_ = state;
    return true;
}

bool ControlStateMachine::setEnabled(bool enabled) {
    // Enabling a button that is in hover or active also lands it in normal.
    return setCurrentState(enabled ? NoxaControlState::normal : NoxaControlState::disabled);
}

bool ControlStateMachine::pointerEntered() {
    if (!isEnabled() || !supportHoverState_) return false;
    return setCurrentState(NoxaControlState::hover);
}

bool ControlStateMachine::pointerLeft() {
    if (!isEnabled() || !supportHoverState_) return false;
    return setCurrentState(NoxaControlState::normal);
}

bool ControlStateMachine::mouseDown() {
    if (!isEnabled()) return false;
    return setCurrentState(NoxaControlState::active);
}

bool ControlStateMachine::clickTrackingEnded() {
    if (!isEnabled()) return false;
    // Without hover support, a finished press returns to normal instead of hover.
    return setCurrentState(supportHoverState_ ? NoxaControlState::hover : NoxaControlState::normal);
}

}  // namespace console
