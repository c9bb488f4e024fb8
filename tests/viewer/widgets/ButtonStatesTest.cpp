/*
 * Checks the button-state pieces. StateTable keeps values under masks of button states,
 * NoxaButtonBehaviour turns selection, disabling and mouse events into one current state, and
 * NoxaColor provides fixed colours along with preset looks made of mask and colour entries. The
 * tests pin the lookup order of StateTable, how the mouse and the flags combine, and the exact
 * colours that the looks use for each state.
 */
#include <gtest/gtest.h>

#include <set>

#include "noxautils/ui/Color.h"
#include "viewer/widgets/ButtonStates.h"
#include "viewer/widgets/NoxaColor.h"

namespace {

using namespace viewer;
using noxa::ui::hex;

TEST(StateTableTest, LookupTakesTheFirstEntryCoveringEveryAskedBit) {
    StateTable<int> table;
    // Entries keep the order they were inserted in. A lookup walks them and returns the first
    // entry whose mask holds every bit asked for, or null when none does.
    table.set(kButtonStateHovered | kButtonStateSelected, 1);
    table.set(kButtonStateNormal | kButtonStateHovered, 2);
    table.set(kButtonStateNormal, 3);

    // Hovered is in the first entry: insertion order decides, not the key.
    ASSERT_NE(table.lookup(kButtonStateHovered), nullptr);
    // The first entry already holds Hovered, so the result is 1.
    EXPECT_EQ(*table.lookup(kButtonStateHovered), 1);
    // Normal skips the first entry, which lacks it, and stops at the second, so the result is 2,
    // not 3.
    EXPECT_EQ(*table.lookup(kButtonStateNormal), 2);
    EXPECT_EQ(*table.lookup(kButtonStateNormal | kButtonStateHovered), 2);
    EXPECT_EQ(table.lookup(kButtonStateDisabled), nullptr);
    // No single entry holds both Normal and Selected, so the result is null even though each bit
    // appears in some entry.
    EXPECT_EQ(table.lookup(kButtonStateNormal | kButtonStateSelected), nullptr);
    // normal() gives 2 here, the same value a Normal lookup finds.
    EXPECT_EQ(*table.normal(), 2);

    // Setting a mask again keeps its place in the walk.
    table.set(kButtonStateHovered | kButtonStateSelected, 4);
    EXPECT_EQ(*table.lookup(kButtonStateHovered), 4);
    table.remove(kButtonStateHovered | kButtonStateSelected);
    // Removing the first entry lets Hovered fall through to the second, which gives 2.
    EXPECT_EQ(*table.lookup(kButtonStateHovered), 2);
}

TEST(NoxaButtonBehaviourTest, StatesFollowFlagsAndMouse) {
    NoxaButtonBehaviour button;
    EXPECT_EQ(button.buttonState(), kButtonStateNormal);

    EXPECT_TRUE(button.mouseEntered());
    EXPECT_EQ(button.buttonState(), kButtonStateHovered);
    // Deselecting an unselected button changes nothing; a hovered button
    // stays hovered when deselected.
    EXPECT_FALSE(button.setSelected(false));
    // While the mouse is over it, a selected button shows Selected, and deselecting it shows
    // Hovered again.
    EXPECT_TRUE(button.setSelected(true));
    EXPECT_EQ(button.buttonState(), kButtonStateSelected);
    EXPECT_TRUE(button.mouseEntered());
    EXPECT_TRUE(button.setSelected(false) == false);
    EXPECT_EQ(button.buttonState(), kButtonStateHovered);

    // Deselecting a pressed (selected) button returns it to normal.
    button.setSelected(true);
    // Here, with no exit in between, deselecting returns true and gives Normal instead of Hovered.
    EXPECT_TRUE(button.setSelected(false));
    EXPECT_EQ(button.buttonState(), kButtonStateNormal);

    // Leaving a selected button shows it selected.
    button.setSelected(true);
    button.mouseEntered();
    button.mouseExited();
    EXPECT_EQ(button.buttonState(), kButtonStateSelected);
}

TEST(NoxaButtonBehaviourTest, TheMouseNeverLeavesTheDisabledState) {
    NoxaButtonBehaviour button;
    // While disabled, the button takes no mouse, every mouse call returns false, and the state
    // stays Disabled. Enabling it again gives Normal.
    button.setDisabled(true);
    EXPECT_FALSE(button.takesMouse());
    EXPECT_FALSE(button.mouseEntered());
    EXPECT_FALSE(button.mousePressed());
    EXPECT_FALSE(button.mouseReleased());
    EXPECT_FALSE(button.mouseExited());
    EXPECT_EQ(button.buttonState(), kButtonStateDisabled);
    button.setDisabled(false);
    EXPECT_TRUE(button.takesMouse());
    EXPECT_EQ(button.buttonState(), kButtonStateNormal);
}

TEST(NoxaColorTest, FixedColoursAndPaletteGroups) {
    // The indicator colours are pinned to exact hex() values.
    EXPECT_EQ(hex(NoxaColor::connectionIndicatorGreyColor()), 0xFF6F6F6Fu);
    EXPECT_EQ(hex(NoxaColor::connectionIndicatorRedColor()), 0xFFDB2E17u);
    EXPECT_EQ(hex(NoxaColor::connectionIndicatorOrangeColor()), 0xFFF69C31u);
    EXPECT_EQ(hex(NoxaColor::connectionIndicatorYellowColor()), 0xFFFCC32Eu);
    EXPECT_EQ(hex(NoxaColor::connectionIndicatorGreenColor()), 0xFF18A655u);
    // Disabled textual buttons and disabled tab icons share one colour. The twelve colours
    // gathered below must all differ, which a set size of 12 proves.
    EXPECT_EQ(NoxaColor::applicationTextualButtonDisabledColor(), NoxaColor::applicationTabIconDisabledColor());
    EXPECT_EQ(kTabFontSize, 13.0);

    const std::set<uint32_t> distinct = {
        hex(NoxaColor::applicationTextDefaultColor()),          hex(NoxaColor::applicationTabDefaultColor()),
        hex(NoxaColor::applicationTabActiveColor()),            hex(NoxaColor::applicationTabIconDisabledColor()),
        hex(NoxaColor::applicationTabIconHoveredColor()),       hex(NoxaColor::applicationIconDefaultColor()),
        hex(NoxaColor::applicationIconHoveredColor()),          hex(NoxaColor::applicationIconClickedColor()),
        hex(NoxaColor::applicationIconDisabledColor()),         hex(NoxaColor::applicationTextualButtonDefaultColor()),
        hex(NoxaColor::applicationTextualButtonHoveredColor()), hex(NoxaColor::applicationTextualButtonClickedColor())};
    EXPECT_EQ(distinct.size(), 12u);
}

TEST(NoxaColorTest, PresetLooks) {
    // The text look colours all four titles white, keeps its fourth background for Disabled, draws
    // a background layer and uses the tab font size.
    const auto white = noxa::ui::colorWithHex(0xFFFFFF);
    const auto text = textBasedLook();
    ASSERT_EQ(text.titleColors.size(), 4u);
    for (const auto& entry : text.titleColors) EXPECT_EQ(entry.color, white);
    ASSERT_EQ(text.backgroundColors.size(), 4u);
    EXPECT_EQ(text.backgroundColors[3].mask, kButtonStateDisabled);
    EXPECT_EQ(text.backgroundColors[3].color, NoxaColor::applicationTextualButtonDisabledColor());
    EXPECT_TRUE(text.backgroundLayer);
    EXPECT_EQ(text.fontSize, kTabFontSize);

    // The bar look keys its third title colour to Hovered. It has two backgrounds, the second
    // being the active tab colour, and no background layer.
    const auto bar = barButtonLook();
    ASSERT_EQ(bar.titleColors.size(), 4u);
    EXPECT_EQ(bar.titleColors[2].mask, kButtonStateHovered);
    EXPECT_EQ(bar.titleColors[2].color, NoxaColor::applicationTabIconHoveredColor());
    ASSERT_EQ(bar.backgroundColors.size(), 2u);
    EXPECT_EQ(bar.backgroundColors[1].color, NoxaColor::applicationTabActiveColor());
    EXPECT_FALSE(bar.backgroundLayer);

    // The image look tints images and leaves title colours empty. Its third tint, for Selected, is
    // the icon clicked colour.
    const auto image = imageBasedLook();
    EXPECT_TRUE(image.titleColors.empty());
    ASSERT_EQ(image.imageTints.size(), 4u);
    EXPECT_EQ(image.imageTints[2].mask, kButtonStateSelected);
    EXPECT_EQ(image.imageTints[2].color, NoxaColor::applicationIconClickedColor());
}

}  // namespace
