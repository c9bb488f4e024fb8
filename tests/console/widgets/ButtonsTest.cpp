/*
 * Tests the widget-free button logic: the state machine that turns pointer and enable events into
 * normal, hover, active and disabled, the colour tables and looks chosen for each button style and
 * state, the registry that keeps at most one radio button on in a group, and the geometry of
 * action and padding cells. All of it is checked through plain values with no Qt widgets. The
 * boolean results of the state machine's calls are read as whether the state changed, and
 * buttonLook returns an optional that is empty when the table has no set for the asked state.
 */
#include <gtest/gtest.h>

#include <memory>

#include "console/widgets/ButtonCellGeometry.h"
#include "console/widgets/ButtonLooks.h"
#include "console/widgets/ControlStateMachine.h"
#include "console/widgets/RadioGroupRegistry.h"

namespace {

using console::CheckState;
using console::ControlStateMachine;
using console::KitColor;
using State = console::NoxaControlState;

TEST(ControlStateMachineTest, PointerAndEnableEvents) {
    ControlStateMachine button;
    // Laid out disabled: no pointer event moves it, and it takes no click.
    EXPECT_TRUE(button.setEnabled(false));
    EXPECT_FALSE(button.pointerEntered());
    EXPECT_FALSE(button.mouseDown());
    EXPECT_FALSE(button.acceptsMouse());
    EXPECT_EQ(button.currentState(), State::disabled);
    // Enabling gives normal without any pointer event.
    EXPECT_TRUE(button.setEnabled(true));
    EXPECT_EQ(button.currentState(), State::normal);

    // Press and release inside: active, then hover while the pointer stays.
    button.pointerEntered();
    EXPECT_EQ(button.currentState(), State::hover);
    button.mouseDown();
    EXPECT_EQ(button.currentState(), State::active);
    // The pointer is still inside when tracking ends, so the button returns to hover rather than
    // normal.
    button.clickTrackingEnded();
    EXPECT_EQ(button.currentState(), State::hover);
    button.pointerLeft();
    EXPECT_EQ(button.currentState(), State::normal);
    EXPECT_FALSE(button.setEnabled(true)) << "an unchanged state is no change";
}

TEST(ControlStateMachineTest, WithoutHoverAClickEndsInNormal) {
    ControlStateMachine button;
    // With hover switched off, entering changes nothing and reports false, so a press goes
    // straight from normal to active and its release back to normal.
    button.setSupportHoverState(false);
    EXPECT_FALSE(button.pointerEntered());
    button.mouseDown();
    EXPECT_EQ(button.currentState(), State::active);
    button.clickTrackingEnded();
    EXPECT_EQ(button.currentState(), State::normal);
    // Disabled while pressed: the end of the press leaves it disabled.
    button.mouseDown();
    button.setEnabled(false);
    EXPECT_FALSE(button.clickTrackingEnded());
    EXPECT_EQ(button.currentState(), State::disabled);
}

TEST(ButtonLooksTest, StylesExcludeEachOtherAndPickTheirColours) {
    console::NoxaButtonStyle style;
    // Setting secondary clears borderless, and later setting borderless clears secondary: the two
    // flags exclude each other.
    style.setIsBorderless(true);
    EXPECT_TRUE(style.setIsSecondary(true));
    EXPECT_FALSE(style.isBorderless());
    EXPECT_EQ(console::noxaButtonRebuiltBorderWidth(style), 1);
    const auto secondary = console::noxaButtonColors(style);
    // The arguments are the colour table, the state, whether underlining is asked for, the image
    // names and the check state.
    const auto look = console::buttonLook(secondary, State::normal, false, {}, CheckState::off);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->borderWidth, 1);
    EXPECT_EQ(look->border, KitColor::named("secondary_button_border"));
    EXPECT_EQ(secondary.at(State::disabled).textColor, KitColor::named("secondary_button_text_disabled"));

    // This reports true because the earlier setIsSecondary call had cleared borderless.
    EXPECT_TRUE(style.setIsBorderless(true));
    EXPECT_FALSE(style.isSecondary());
    const auto borderless = console::noxaButtonColors(style);
    EXPECT_EQ(borderless.at(State::hover).backgroundColor, KitColor::clear());
    EXPECT_EQ(borderless.at(State::hover).textColor, KitColor::named("borderless_button_text_hover"));
    EXPECT_EQ(console::buttonLook(borderless, State::active, false, {}, CheckState::off)->borderWidth, 0);

    const auto primary = console::noxaButtonColors(console::NoxaButtonStyle{});
    EXPECT_EQ(primary.at(State::active).backgroundColor, KitColor::named("button_background_active"));
    // No state of the primary button's table carries an image colour.
    for (const auto& [state, set] : primary) EXPECT_FALSE(set.imageColor);
}

TEST(ButtonLooksTest, UnderlineOnlyOnHoverAndMissingSetKeepsTheLook) {
    const auto colors = console::noxaButtonColors(console::NoxaButtonStyle{});
    // Underlining needs both the request and the hover state; either alone gives none.
    EXPECT_TRUE(console::buttonLook(colors, State::hover, true, {}, CheckState::off)->underlined);
    EXPECT_FALSE(console::buttonLook(colors, State::normal, true, {}, CheckState::off)->underlined);
    EXPECT_FALSE(console::buttonLook(colors, State::hover, false, {}, CheckState::off)->underlined);
    console::ControlColorTable partial = colors;
    partial.erase(State::active);
    // With the active set erased, buttonLook gives no look for that state, so a caller has nothing
    // new to apply.
    EXPECT_FALSE(console::buttonLook(partial, State::active, false, {}, CheckState::off));
}

TEST(ButtonLooksTest, CheckBoxIconFollowsItsValueAndItsState) {
    const auto colors = console::actionButtonColors();
    const auto names = console::checkBoxImageNames();
    // The mixed check state picks the partial icon, and its colour comes from the hover set's
    // image colour.
    const auto mixed = console::buttonLook(colors, State::hover, false, names, CheckState::mixed);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->iconName, "checkbox_partial");
    EXPECT_EQ(mixed->iconColor, KitColor::named("action_button_image_hover"));
    EXPECT_EQ(console::buttonLook(colors, State::disabled, false, names, CheckState::on)->iconColor,
              KitColor::named("action_button_image_disable"));
    const auto radio = console::radioButtonImageNames();
    EXPECT_EQ(console::buttonLook(colors, State::normal, false, radio, CheckState::on)->iconName, "radio_on");
    // A push button's sets have no image colour, so no state icon.
    EXPECT_FALSE(console::buttonLook(console::noxaButtonColors({}), State::normal, false, names, CheckState::on)
                     ->iconName);
}

// A minimal group member holding its own on flag: turnOff is what the registry calls on other
// members, and turnOn lets the test switch a member on as a user click would.
class FakeRadio : public console::RadioGroupMember {
public:
    explicit FakeRadio(bool on) : on_(on) {}
    bool isOn() const override { return on_; }
    void turnOff() override { on_ = false; }
    void turnOn() { on_ = true; }

private:
    bool on_;
};

TEST(RadioGroupRegistryTest, GroupsByKeyOrByTargetAndAction) {
    console::RadioGroupRegistry registry;
    int target = 0;
    int otherTarget = 0;
    // With an empty name the key is built from the target's address and the action, so two keys
    // match only when both match; a non-empty name is used as the key itself.
    const auto unnamed = console::RadioGroupRegistry::groupKeyFor("", &target, "choose");
    EXPECT_EQ(unnamed, console::RadioGroupRegistry::groupKeyFor("", &target, "choose"));
    EXPECT_NE(unnamed, console::RadioGroupRegistry::groupKeyFor("", &otherTarget, "choose"));
    EXPECT_NE(unnamed, console::RadioGroupRegistry::groupKeyFor("", &target, "pick"));
    EXPECT_EQ(console::RadioGroupRegistry::groupKeyFor("size", &target, "choose"), "size");

    // Same target and action without a key: the second turns the first off.
    auto first = std::make_shared<FakeRadio>(true);
    auto second = std::make_shared<FakeRadio>(false);
    registry.changeGroupState(first, unnamed);
    // Registering a member that is off leaves the rest of its group untouched.
    registry.changeGroupState(second, unnamed);  // off: no change
    EXPECT_TRUE(first->isOn());
    second->turnOn();
    // Registering a member that is on turns off every other member of its group.
    registry.changeGroupState(second, unnamed);
    EXPECT_FALSE(first->isOn());
    EXPECT_TRUE(second->isOn());
    // Turning the selected one on again keeps it on.
    registry.changeGroupState(second, unnamed);
    EXPECT_TRUE(second->isOn());

    // Different keys stay independent.
    auto left = std::make_shared<FakeRadio>(true);
    auto right = std::make_shared<FakeRadio>(true);
    registry.changeGroupState(left, "left");
    registry.changeGroupState(right, "right");
    EXPECT_TRUE(left->isOn());
    EXPECT_TRUE(right->isOn());

    // A released button leaves its group without notice.
    left.reset();
    auto next = std::make_shared<FakeRadio>(true);
    registry.changeGroupState(next, "left");
    EXPECT_TRUE(next->isOn());
}

TEST(ButtonCellGeometryTest, ActionCellMeasuresImageBlankAndTitle) {
    constexpr double kBlank = 4;
    constexpr double kLetter = 7;
    // Whatever space it is offered, the measure gives a title 7 wide and 17 high.
    const console::TitleMeasure letter = [](double, double) { return noxa::ui::Rect{0, 0, kLetter, 17}; };
    console::ActionCellContent content;
    content.image = console::Size{16, 16};
    content.hasTitle = true;
    content.blankWidth = kBlank;
    // The width adds 8 points of margins, the 16-point image, the 4-point blank and the 7-point
    // title: 8 + 16 + 4 + 7 = 35.
    EXPECT_EQ(console::actionCellSize(content, {0, 0, 200, 30}, letter),
              (console::Size{8 + 16 + kBlank + kLetter, 25}));

    // The title is measured in what the images, the blanks and the margins leave.
    double measuredWidth = 0;
    content.secondImage = console::Size{10, 10};
    console::actionCellSize(content, {0, 0, 200, 30}, [&](double width, double) {
        measuredWidth = width;
        return noxa::ui::Rect{};
    });
    // The title is offered 200 − 8 − 16 − 10 − 2 × 4 = 158 points, one blank after each image.
    EXPECT_EQ(measuredWidth, 200 - 8 - 16 - 10 - 2 * kBlank);

    const auto second = console::actionCellSecondImageRect(content, {0, 0, 100, 30});
    // The second image stands 4 points in from the right edge, at x = 100 − 10 − 4 = 86, and is
    // centred vertically at y = (30 − 10) / 2 = 10.
    EXPECT_EQ(second, (noxa::ui::Rect{100 - 10 - 4, 10, 10, 10}));
    content.leftPadding = true;
    const auto title = console::actionCellTitleFrame(content, {20, 5, 80, 20}, {0, 0, 100, 30});
    // With left padding the title moves right by a blank plus 10, to x = 34, and its width becomes
    // second.x − kBlank = 82.
    EXPECT_EQ(title, (noxa::ui::Rect{20 + kBlank + 10, 5, second.x - kBlank, 20}));
    // A cell with no second image gives an empty rect.
    EXPECT_EQ(console::actionCellSecondImageRect({}, {0, 0, 100, 30}), noxa::ui::Rect{});
}

TEST(ButtonCellGeometryTest, PaddingCellDefaultsAndInset) {
    const console::NoxaPaddingButtonCell defaults;
    // The defaults inset 5 points on each side horizontally and nothing vertically: x 10 + 5,
    // width 100 − 10.
    EXPECT_EQ(defaults.interiorRect({10, 20, 100, 30}), (noxa::ui::Rect{15, 20, 90, 30}));
    // The four values act as left 1, right 2, top 3 and bottom 4: x 1, width 100 − 1 − 2 = 97, y
    // 3, height 30 − 3 − 4 = 23.
    EXPECT_EQ((console::NoxaPaddingButtonCell{1, 2, 3, 4}).interiorRect({0, 0, 100, 30}),
              (noxa::ui::Rect{1, 3, 97, 23}));
}

}  // namespace
