#pragma once

#include <functional>
#include <optional>
#include <string>

#include "console/widgets/NoxaControlColorSet.h"

namespace console {

// A field's validation rule: the text in, an error message out, or none
// when the text is fine.
using ValidateBlock = std::function<std::optional<std::string>(const std::string& text)>;

// The states of the kit's text and password fields: 0 normal, 1 disabled,
// 3 focused, 4 error, and the error message they show. A message stays
// with the field (hidden) when it leaves the error state, and shows again
// when the field takes focus, until the text changes.
class FieldStateMachine {
public:
    NoxaControlState currentState() const { return state_; }
    bool isEnabled() const { return state_ != NoxaControlState::disabled; }
    // The error display (message and warning icon) is on in state 4, and in
    // state 3 while the field still holds a message.
    bool errorOn() const;
    // The message the field holds, shown while `errorOn`.
    const std::optional<std::string>& errorMessage() const { return message_; }

    // Each event answers whether the state changed.
    bool setCurrentState(NoxaControlState state);
    bool setEnabled(bool enabled);
    // A disabled field refuses focus.
    bool canTakeFocus() const { return isEnabled(); }
    // The toolkit's answer to a focus request of an enabled field.
    bool focusTaken(bool accepted);
    bool focusLost();
    // Typing, or clearing: the message goes for good; the field is focused.
    bool textChanged();
    // A message enters the error state and is shown; none takes the message
    // away and leaves the state.
    bool showErrorMessage(std::optional<std::string> message);
    // True when there is no rule or the rule finds nothing; otherwise the
    // rule's message is shown and the answer is false.
    bool validate(const ValidateBlock& block, const std::string& text);

private:
    NoxaControlState state_ = NoxaControlState::normal;
    std::optional<std::string> message_;
};

// The colour sets of the text and password fields.
ControlColorTable textFieldColors();

}  // namespace console
