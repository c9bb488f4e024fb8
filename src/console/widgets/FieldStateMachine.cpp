/*
 * Tracks a text field's state and the error message it holds. validate and showErrorMessage put
 * the field in error, focus events move it between normal and active, and textChanged drops the
 * message. errorOn reads the state and the message together, so a kept message shows again when
 * the field is focused.
 */
#include "console/widgets/FieldStateMachine.h"

namespace console {

bool FieldStateMachine::errorOn() const {
    // An active field with a message still shows the message; after textChanged the message is
    // gone, and active alone is not an error.
    return state_ == NoxaControlState::error || (state_ == NoxaControlState::active && message_.has_value());
}

bool FieldStateMachine::setCurrentState(NoxaControlState state) {
    if (state == state_) return false;
    state_ = state;
    return true;
}

bool FieldStateMachine::setEnabled(bool enabled) {
    return setCurrentState(enabled ? NoxaControlState::normal : NoxaControlState::disabled);
}

bool FieldStateMachine::focusTaken(bool accepted) {
    if (!isEnabled()) return false;
    return setCurrentState(accepted ? NoxaControlState::active : NoxaControlState::normal);
}

bool FieldStateMachine::focusLost() {
    if (!isEnabled()) return false;
    return setCurrentState(NoxaControlState::normal);
}

bool FieldStateMachine::textChanged() {
    // Unlike the focus events, this has no enabled check: the message goes and the state becomes
    // active.
    message_.reset();
    return setCurrentState(NoxaControlState::active);
}

bool FieldStateMachine::showErrorMessage(std::optional<std::string> message) {
    if (!message) {
        message_.reset();
        // Clearing answers false and keeps the current state, even when that state is error.
        return false;
    }
    message_ = std::move(message);
    return setCurrentState(NoxaControlState::error);
}

bool FieldStateMachine::validate(const ValidateBlock& block, const std::string& text) {
    if (!block) return true;
    auto message = block(text);
    if (!message) return true;
    // The change flag from showErrorMessage is dropped; the answer says only whether the text
    // passed.
    showErrorMessage(std::move(message));
    return false;
}

ControlColorTable textFieldColors() {
    const auto set = [](const std::string& suffix) {
        NoxaControlColorSet colors;
        colors.backgroundColor = KitColor::named("text_field_background" + suffix);
        colors.textColor = KitColor::named("text_field_title" + suffix);
        colors.borderColor = KitColor::named("text_field_border" + suffix);
        return colors;
    };
    ControlColorTable table{
        {NoxaControlState::normal, set("")},
        {NoxaControlState::disabled, set("_disabled")},
        {NoxaControlState::active, set("_active")},
        {NoxaControlState::error, set("_error")},
    };
    // Only the error set carries an image colour, used for the warning icon; operator[] finds the
    // existing entry rather than adding one.
    table[NoxaControlState::error].imageColor = KitColor::named("text_field_image_error");
    return table;
}

}  // namespace console
