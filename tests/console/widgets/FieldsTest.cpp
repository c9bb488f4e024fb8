/*
 * Tests the text-field state machine, covering validation, error messages, focus and enabling, and
 * the geometry of accessories, text margins and the error container. The field's state and whether
 * its error is shown (errorOn) are kept apart: losing focus hides the error while keeping its
 * message, focus brings it back, and any change of the text removes it.
 */
#include <gtest/gtest.h>

#include "console/widgets/FieldStateMachine.h"
#include "console/widgets/TextFieldGeometry.h"

namespace {

using console::FieldStateMachine;
using FieldState = console::NoxaControlState;

TEST(FieldStateMachineTest, ValidationAndMessages) {
    FieldStateMachine field;
    // A null validator accepts any text and leaves the field normal.
    EXPECT_TRUE(field.validate(nullptr, "anything"));
    EXPECT_EQ(field.currentState(), FieldState::normal);
    EXPECT_FALSE(field.errorOn());

    std::string seen;
    // The validator returns a message on failure and nothing on success; seen shows it is given
    // the text unchanged.
    const console::ValidateBlock digitsOnly = [&](const std::string& text) -> std::optional<std::string> {
        seen = text;
        if (text.find_first_not_of("0123456789") == std::string::npos) return std::nullopt;
        return "Digits only";
    };
    EXPECT_TRUE(field.validate(digitsOnly, "123"));
    EXPECT_FALSE(field.validate(digitsOnly, "12a"));
    EXPECT_EQ(seen, "12a");
    EXPECT_EQ(field.currentState(), FieldState::error);
    EXPECT_EQ(field.errorMessage(), "Digits only");
    // A second failure replaces the message in place.
    field.validate([](const std::string&) { return std::optional<std::string>("Too long"); }, "x");
    EXPECT_EQ(field.errorMessage(), "Too long");
    EXPECT_EQ(field.currentState(), FieldState::error);
    // No message takes it away and leaves the state.
    field.showErrorMessage(std::nullopt);
    EXPECT_FALSE(field.errorMessage());
    EXPECT_EQ(field.currentState(), FieldState::error);
    EXPECT_TRUE(field.errorOn()) << "state 4 keeps the warning icon";
}

TEST(FieldStateMachineTest, ErrorHidesOnBlurReturnsOnFocusAndGoesOnTyping) {
    FieldStateMachine field;
    // true means the toolkit granted the focus.
    field.focusTaken(true);
    field.showErrorMessage("Wrong code");
    // Losing focus hides the error and returns the field to normal, but the message is kept for
    // when focus comes back.
    field.focusLost();
    EXPECT_EQ(field.currentState(), FieldState::normal);
    EXPECT_FALSE(field.errorOn());
    EXPECT_TRUE(field.errorMessage());
    field.focusTaken(true);
    EXPECT_EQ(field.currentState(), FieldState::active);
    EXPECT_TRUE(field.errorOn());
    // Typing ends the error while the field stays active.
    field.textChanged();
    EXPECT_EQ(field.currentState(), FieldState::active);
    EXPECT_FALSE(field.errorOn());
    field.focusLost();
    field.focusTaken(true);
    EXPECT_FALSE(field.errorOn()) << "the first change of the text removes the message for good";
}

TEST(FieldStateMachineTest, DisabledFieldRefusesFocusAndEnablingClearsTheError) {
    FieldStateMachine field;
    field.showErrorMessage("Wrong");
    field.setEnabled(false);
    EXPECT_EQ(field.currentState(), FieldState::disabled);
    EXPECT_FALSE(field.canTakeFocus());
    // A disabled field rejects both focus calls, which report no change.
    EXPECT_FALSE(field.focusTaken(true));
    EXPECT_FALSE(field.focusLost());
    EXPECT_EQ(field.currentState(), FieldState::disabled);
    field.setEnabled(true);
    EXPECT_EQ(field.currentState(), FieldState::normal);
    EXPECT_FALSE(field.errorOn());
    // Focus refused by the toolkit leaves the field normal.
    field.focusTaken(false);
    EXPECT_EQ(field.currentState(), FieldState::normal);
    // Typing into a field in error (typing implies focus) ends the error.
    field.showErrorMessage("Wrong");
    field.textChanged();
    EXPECT_EQ(field.currentState(), FieldState::active);
    EXPECT_FALSE(field.errorMessage());
}

TEST(TextFieldGeometryTest, AccessoriesAndTextMargins) {
    // The accessory is a square as high as the field at its right edge: x = 200 − 30 = 170.
    EXPECT_EQ(console::accessoryRect(200, 30), (noxa::ui::Rect{170, 0, 30, 30}));
    // A 16-point icon at x 8, centred vertically: (30 − 16) / 2 = 7.
    EXPECT_EQ(console::leftImageRect(30), (noxa::ui::Rect{8, 7, 16, 16}));
    // The left padding counts twice on a centred field's right side.
    EXPECT_EQ(console::textFieldMargins(24, 30, true), (console::TextMargins{32, 0, 62, 0}));
    EXPECT_EQ(console::textFieldMargins(0, 0, true), (console::TextMargins{8, 0, 8, 0}));
    // A field that is not centred gets 4 points above and below the text.
    EXPECT_EQ(console::textFieldMargins(0, 30, false), (console::TextMargins{8, 4, 8, 4}));
    // The secure field reserves its accessory on the right: 8 + 30 = 38.
    EXPECT_EQ(console::secureFieldMargins(30), (console::TextMargins{8, 0, 38, 0}));
    // The error container adds 4 points to each dimension of its content: 80 + 4 and 16 + 4.
    EXPECT_EQ(console::errorContainerSize(80, 16), (console::Size{84, 20}));
}

}  // namespace
