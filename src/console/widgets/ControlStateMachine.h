#pragma once

#include "console/widgets/NoxaControlColorSet.h"

namespace console {

// The state of a kit button (normal, disabled, hover, active) as pointer
// and enable events move it. The toolkit's own enabled flag stays on: a
// disabled kit button is one in state 1, which takes no clicks and no
// focus. Each event answers whether the state changed (the button then
// lays out and redraws).
class ControlStateMachine {
public:
    NoxaControlState currentState() const { return state_; }
    bool isEnabled() const { return state_ != NoxaControlState::disabled; }
    // Whether a click reaches the button rather than what lies behind it.
    bool acceptsMouse() const { return isEnabled(); }

    bool supportHoverState() const { return supportHoverState_; }
    void setSupportHoverState(bool support) { supportHoverState_ = support; }

    bool setEnabled(bool enabled);
    bool pointerEntered();
    bool pointerLeft();
    bool mouseDown();
    // The press ended (released inside or outside, or cancelled).
    bool clickTrackingEnded();
    // Stores a state; false when it is the current one.
    bool setCurrentState(NoxaControlState state);

private:
    NoxaControlState state_ = NoxaControlState::normal;
    bool supportHoverState_ = true;
};

}  // namespace console
