// The connectivity indicator's bars, images and hover look.

#include <gtest/gtest.h>

#include <cstdint>

#include "viewer/sessionmenu/ConnectionIndicatorState.h"
#include "viewer/sessionmenu/YelmMainMenuRules.h"

namespace {

using viewer::ConnectionIndicatorState;
using viewer::YelmMainMenuRules;
using Bar = ConnectionIndicatorState::BarColor;
using Look = ConnectionIndicatorState::Look;

// Builds an expected Look; both images default to off, so most cases list only the four bars.
Look look(Bar a, Bar b, Bar c, Bar d, bool noConnection = false, bool p2p = false) {
    Look result;
    result.bars = {a, b, c, d};
    result.noConnectionImage = noConnection;
    result.p2pImage = p2p;
    return result;
}

TEST(ConnectionIndicatorStateTest, RoundTripGivesBarsAndColours) {
    struct Case {
        uint32_t ping;
        Look expected;
    };
    const Case cases[] = {
        {0, look(Bar::Green, Bar::Green, Bar::Green, Bar::Green)},
        {200, look(Bar::Green, Bar::Green, Bar::Green, Bar::Green)},
        {201, look(Bar::Yellow, Bar::Yellow, Bar::Yellow, Bar::Grey)},
        {400, look(Bar::Yellow, Bar::Yellow, Bar::Yellow, Bar::Grey)},
        {401, look(Bar::Red, Bar::Grey, Bar::Grey, Bar::Grey)},
        {60000, look(Bar::Red, Bar::Grey, Bar::Grey, Bar::Grey)},
    };
    for (const auto& c : cases) {
        ConnectionIndicatorState state;
        // The ping goes through YelmMainMenuRules first, so the limits checked are those of the
        // whole path from milliseconds to bars: 200 still gives four green bars, 201 and 400 give
        // three yellow, and 401 gives one red.
        state.setConnectionValue(uint64_t(YelmMainMenuRules::connectionValueForValue(c.ping)), false);
        EXPECT_EQ(state.look(), c.expected) << c.ping << " ms";
    }
}

TEST(ConnectionIndicatorStateTest, EveryValuesColour) {
    EXPECT_EQ(ConnectionIndicatorState::colorForConnection(0), Bar::Grey);
    EXPECT_EQ(ConnectionIndicatorState::colorForConnection(1), Bar::Red);
    EXPECT_EQ(ConnectionIndicatorState::colorForConnection(2), Bar::Orange);
    EXPECT_EQ(ConnectionIndicatorState::colorForConnection(3), Bar::Yellow);
    EXPECT_EQ(ConnectionIndicatorState::colorForConnection(4), Bar::Green);
    ConnectionIndicatorState state;
    state.setConnectionValue(2, false);
    // Across these tests, a value n lights the first n bars in that value's colour and greys the
    // rest, so 2 gives two orange bars.
    EXPECT_EQ(state.look(), look(Bar::Orange, Bar::Orange, Bar::Grey, Bar::Grey));
}

TEST(ConnectionIndicatorStateTest, NoConnectionAndDirectConnectionImages) {
    ConnectionIndicatorState state;
    // A fresh state shows grey bars with the no-connection image.
    EXPECT_EQ(state.look(), look(Bar::Grey, Bar::Grey, Bar::Grey, Bar::Grey, true)) << "before any value";
    state.setIsP2PConnection(true, false);
    // Marking the link direct does not show its image while no value above 0 is set.
    EXPECT_EQ(state.look(), look(Bar::Grey, Bar::Grey, Bar::Grey, Bar::Grey, true, false)) << "0 shows no direct mark";
    for (uint64_t value = 1; value <= 4; ++value) {
        state.setConnectionValue(value, false);
        EXPECT_TRUE(state.look().p2pImage) << value;
        EXPECT_FALSE(state.look().noConnectionImage) << value;
    }
    // Clearing the direct flag removes the image whatever the value.
    state.setIsP2PConnection(false, false);
    EXPECT_FALSE(state.look().p2pImage);
}

TEST(ConnectionIndicatorStateTest, HoverPaintsEveryBarAndHoldsNewValuesUntilTheMouseLeaves) {
    ConnectionIndicatorState state;
    state.setConnectionValue(4, true);
    // With true as the argument, entering paints every bar in the hover colour and returns true.
    EXPECT_TRUE(state.mouseEntered(true));
    const Look hovered = look(Bar::Hovered, Bar::Hovered, Bar::Hovered, Bar::Hovered);
    EXPECT_EQ(state.look(), hovered);
    EXPECT_FALSE(state.setConnectionValue(1, true)) << "a value set meanwhile is not shown";
    EXPECT_EQ(state.look(), hovered);
    // The new value is stored at once and only its display waits; leaving then shows it as one red
    // bar.
    EXPECT_EQ(state.connectionValue(), 1u);
    EXPECT_TRUE(state.mouseExited(true));
    EXPECT_EQ(state.look(), look(Bar::Red, Bar::Grey, Bar::Grey, Bar::Grey));
}

TEST(ConnectionIndicatorStateTest, WithoutHoveringTheMouseChangesNothing) {
    ConnectionIndicatorState state;
    state.setConnectionValue(3, false);
    const Look before = state.look();
    // With false, entering and leaving still track the mouse but return false and leave the look
    // alone, while new values show at once.
    EXPECT_FALSE(state.mouseEntered(false));
    EXPECT_TRUE(state.isMouseEntered());
    EXPECT_TRUE(state.setConnectionValue(4, false)) << "values show at once";
    EXPECT_FALSE(state.mouseExited(false));
    EXPECT_NE(state.look(), before);
    EXPECT_EQ(state.look(), look(Bar::Green, Bar::Green, Bar::Green, Bar::Green));
}

}  // namespace
