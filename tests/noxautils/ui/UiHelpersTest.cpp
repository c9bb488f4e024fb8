/*
 * Tests small UI helpers. Colours are converted to and from 32-bit codes with alpha in the top
 * byte. Rounded-rectangle Bezier paths are built with a mask of corners to round. Three layout
 * rules are checked: centring a rectangle on another, placing a window beside another within the
 * screen width, and fitting cell text into a frame.
 */
#include <gtest/gtest.h>

#include "noxautils/ui/BezierPath.h"
#include "noxautils/ui/Color.h"
#include "noxautils/ui/Layout.h"

using noxa::ui::BezierPath;
using noxa::ui::Color;
using noxa::ui::Rect;

// A code that fits in 24 bits is opaque, so a zero top byte means alpha 1.0 rather than
// transparent. With any bit above 24 set, the top byte is the alpha, so 0x80 gives 128/255.
TEST(UiColor, CodesAboveTwentyFourBitsCarryAlphaOthersAreOpaque) {
    EXPECT_EQ(noxa::ui::colorWithHex(0xFF0000), (Color{1, 0, 0, 1}));
    EXPECT_EQ(noxa::ui::colorWithHex(0x00FF0000), (Color{1, 0, 0, 1}));
    const Color halfRed = noxa::ui::colorWithHex(0x80FF0000);
    EXPECT_DOUBLE_EQ(halfRed.alpha, 128.0 / 255.0);
    EXPECT_DOUBLE_EQ(halfRed.red, 1.0);
    EXPECT_EQ(noxa::ui::colorWithHex(0x000000).alpha, 1.0);
}

TEST(UiColor, HexRoundsComponentsAndWritesLowerCaseDigits) {
    // Alpha, red, green and blue go from the top byte down: opaque green is 0xFF00FF00.
    EXPECT_EQ(noxa::ui::hex(Color{0, 1, 0, 1}), 0xFF00FF00u);
    EXPECT_EQ(noxa::ui::hexString(Color{0, 1, 0, 1}), "0xff00ff00");
    // 0.5 * 255 = 127.5 rounds away from zero.
    EXPECT_EQ(noxa::ui::hex(Color{0.5, 0, 0, 0}), 0x00800000u);
    // Every code here has a non-zero top byte; a zero one would come back opaque and not
    // round-trip.
    for (uint32_t code : {0x80123456u, 0xFFABCDEFu, 0x01020304u}) {
        EXPECT_EQ(noxa::ui::hex(noxa::ui::colorWithHex(code)), code);
    }
}

namespace {

size_t countOf(const BezierPath& path, BezierPath::Kind kind) {
    size_t count = 0;
    for (const auto& element : path.elements()) count += element.kind == kind ? 1 : 0;
    return count;
}

}  // namespace

TEST(UiBezierPath, RoundedRectRoundsOnlyTheMaskedCorners) {
    const Rect rect{10, 20, 100, 50};
    // The 5 and 4 are the corner's horizontal and vertical extents, as the top-left test shows: 10
    // + 5 = 15 and 20 + 4 = 24.
    const auto square = BezierPath::bezierPathWithRoundedRect(rect, 0, 5, 4);
    EXPECT_EQ(countOf(square, BezierPath::Kind::Curve), 0u);
    // Two lines per square corner and three sides; the close draws the fourth.
    EXPECT_EQ(countOf(square, BezierPath::Kind::Line), 11u);
    EXPECT_EQ(square.elements().back().kind, BezierPath::Kind::Close);

    // Mask 15 rounds all four corners: one curve each, three straight sides and the closing side.
    const auto round = BezierPath::bezierPathWithRoundedRect(rect, 15, 5, 4);
    EXPECT_EQ(countOf(round, BezierPath::Kind::Curve), 4u);
    EXPECT_EQ(countOf(round, BezierPath::Kind::Line), 3u);

    // Bits above the eighth do not count.
    EXPECT_EQ(BezierPath::bezierPathWithRoundedRect(rect, 0x100, 5, 4).elements(), square.elements());
}

TEST(UiBezierPath, TopLeftCornerIsOneCurveWithBothControlPointsOnTheCorner) {
    const auto path = BezierPath::bezierPathWithRoundedRect({10, 20, 100, 50}, BezierPath::kTopLeft, 5, 4);
    const auto& elements = path.elements();
    ASSERT_GE(elements.size(), 3u);
    EXPECT_EQ(elements[0], (BezierPath::Element{BezierPath::Kind::Move, {{{15, 20}}}}));
    EXPECT_EQ(elements[1], (BezierPath::Element{BezierPath::Kind::Curve, {{{10, 20}, {10, 20}, {10, 24}}}}));
    // 66 is the bottom edge, 20 + 50 = 70, less the vertical extent 4, where the square
    // bottom-left corner begins.
    EXPECT_EQ(elements[2], (BezierPath::Element{BezierPath::Kind::Line, {{{10, 66}}}}));
    // The bottom-left corner is square: a line to the corner, then along.
    EXPECT_EQ(elements[3], (BezierPath::Element{BezierPath::Kind::Line, {{{10, 70}}}}));
    EXPECT_EQ(elements[4], (BezierPath::Element{BezierPath::Kind::Line, {{{15, 70}}}}));
}

TEST(UiBezierPath, GraphicsPathIsClosedOnceAtTheEnd) {
    BezierPath open;
    open.moveToPoint({0, 0});
    open.addLineToPoint({1, 1});
    // An open path of a move and a line gets one close appended, making three elements.
    EXPECT_EQ(open.newCGPath().elements().back().kind, BezierPath::Kind::Close);
    EXPECT_EQ(open.newCGPath().elements().size(), 3u);

    BezierPath closedEarly = open;
    closedEarly.closePath();
    closedEarly.moveToPoint({5, 5});
    closedEarly.addLineToPoint({6, 6});
    // Once the path has a close anywhere, newCGPath adds none, even though the elements after that
    // close are left open.
    EXPECT_EQ(closedEarly.newCGPath().elements(), closedEarly.elements());
}

TEST(UiLayout, CentresAChildOnItsParent) {
    // The child is centred on the parent: x = 100 + (400 - 200) / 2 = 200 and y = 100 + (300 -
    // 100) / 2 = 200, keeping the child's size.
    EXPECT_EQ(noxa::ui::alignCenter({100, 100, 400, 300}, {0, 0, 200, 100}), (Rect{200, 200, 200, 100}));
}

TEST(UiLayout, PlacesAWindowBesideAnotherWithinTheScreen) {
    struct Case {
        Rect other;
        Rect own;
        Rect expected;
    };
    const double screenWidth = 1000;
    const Case cases[] = {
        {{150, 50, 300, 400}, {0, 0, 200, 100}, {450, 50, 200, 100}},   // room on the right
        {{150, 50, 700, 400}, {0, 0, 200, 100}, {800, 50, 200, 100}},   // pulled back on screen
        {{250, 50, 300, 400}, {0, 0, 200, 100}, {50, 50, 200, 100}},    // to the left
        {{250, 50, 300, 400}, {0, 0, 400, 100}, {0, 50, 400, 100}},     // never at a negative x
    };
    for (const auto& c : cases) {
        // In the second case the right side would be 850 + 200 = 1050, past 1000, so x becomes
        // 1000 - 200 = 800.
        EXPECT_EQ(noxa::ui::alignNextTo(c.other, c.own, screenWidth), c.expected) << c.other.x << " " << c.own.width;
    }
}

TEST(UiLayout, CellTextIsCentredAndScaledOnlyWhenTooWide) {
    const Rect frame{0, 10, 100, 30};
    const auto narrow = noxa::ui::layoutCellText(frame, {0, 0, 50, 10});
    EXPECT_EQ(narrow.scale, 1);
    // The text fits, so it keeps scale 1 and spans the frame width, centred vertically: 10 + (30 -
    // 10) / 2 = 20.
    EXPECT_EQ(narrow.rect, (Rect{0, 20, 100, 10}));

    const auto wide = noxa::ui::layoutCellText(frame, {0, 0, 190, 10});
    EXPECT_DOUBLE_EQ(wide.scale, 0.5);
    // Still centred: the scaled rectangle's middle maps back to the frame's.
    const double middle = (wide.rect.y + wide.rect.height / 2) * wide.scale;
    EXPECT_DOUBLE_EQ(middle, frame.y + frame.height / 2);
    // Scaled back, the rectangle exactly spans the frame's width of 100.
    EXPECT_DOUBLE_EQ(wide.rect.width * wide.scale, frame.width);
}
