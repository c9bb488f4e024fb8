/*
 * Tests the flat controls at two levels. First come plain functions: segment looks, combo frames,
 * the glyph origin and the icon-font map. Then real widgets are made children of the fixture's
 * `window`, which is shown before any widget is grabbed or sent events, and the tests check what
 * they paint and how they lay out. Icon names reach the widgets as strings and become single font
 * characters, and the map tests fix how that lookup treats "ic_" prefixes, bad codes and input
 * that is not a JSON object.
 */
#include <gtest/gtest.h>

#include <QRawFont>
#include <QMouseEvent>

#include <memory>

#include "noxautils/ui/BezierPath.h"
#include "WidgetTestWindow.h"
#include "support/QtApplication.h"
#include "viewer/widgets/FlatControlsGeometry.h"
#include "viewer/widgets/NoxaComboBox.h"
#include "noxautils/uiqt/NoxaIconView.h"

namespace {

using namespace viewer;
using noxa::ui::BezierPath;
using noxa::ui::IconFontMap;
using noxa::ui::iconGlyphOrigin;
using noxa::ui::NoxaFontsResourcesLoader;
using noxa::ui::NoxaIconButton;
using noxa::ui::NoxaIconView;
using noxa::ui::Rect;

// Corner masks built from BezierPath flags; a segment at one end of the row rounds both corners on
// that side.
constexpr uint32_t kLeft = BezierPath::kTopLeft | BezierPath::kBottomLeft;
constexpr uint32_t kRight = BezierPath::kTopRight | BezierPath::kBottomRight;

// Each case is one segment at `index` of `count`, with `selected` chosen (-1 for none). The frame
// is 40 wide at x 40, so a divider on its left edge lands at 40 and one on its right edge at 80
// (40 + 40).
TEST(SegmentLookTest, CornersSelectionAndDividers) {
    struct Case {
        int index, count, selected;
        uint32_t corners;
        bool isSelected;
        std::optional<double> dividerX;
    };
    const Rect frame{40, 0, 40, 24};
    const Case cases[] = {
        {0, 2, 0, kLeft, true, std::nullopt},   // the selected first segment
        {1, 2, 0, kRight, false, 40.0},          // right after the selected one: left edge
        {0, 2, 1, kLeft, false, 80.0},           // right before it: right edge
        {0, 2, -1, kLeft, false, std::nullopt},  // none selected: no divider
        {1, 2, -1, kRight, false, std::nullopt},
        {0, 1, 0, kLeft, true, std::nullopt},    // a single segment: left corners only
        {1, 3, -1, 0, false, std::nullopt},      // a middle segment is square
    };
    for (const auto& test : cases) {
        const auto look = segmentLook(test.index, test.count, test.selected, frame);
        EXPECT_EQ(look.roundedCorners, test.corners) << test.index << "/" << test.count;
        EXPECT_EQ(look.isSelected, test.isSelected);
        EXPECT_EQ(look.dividerX, test.dividerX);
    }
    // The divider spans the frame's height less one at each end: 1 to 23 for a height of 24.
    const auto look = segmentLook(1, 2, 0, frame);
    EXPECT_EQ(look.dividerTop, 1);
    EXPECT_EQ(look.dividerBottom, 23);
}

TEST(ComboGeometryTest, TextFrameAndIconBox) {
    // Text 14 high, centred in a 22-high frame, starts (22 - 14) / 2 = 4 down and takes the
    // padding 5 as its x. The icon box is a 22 x 22 square flush right, at 200 - 22 = 178.
    EXPECT_EQ(comboTextFrame({0, 0, 200, 22}, 14, 5), (Rect{5, 4, 200, 14}));
    EXPECT_EQ(comboIconBoxFrame(200, {0, 0, 22, 22}), (Rect{178, 0, 22, 22}));
}

TEST(IconFontMapTest, ReadsCodesAfterThreeCharacters) {
    const auto map = IconFontMap::fromJson(R"({
        "select_down": "&#xe900;",
        "long": "abc12345",
        "upper": "&#xF0A1;",
        "nothing": "xyz",
        "bad": "&#xzz",
        "number": 5,
        "ic_both": "&#x41;",
        "both": "&#x42;"
    })");
    // Eight keys go in, but "number" holds no string, so seven entries remain; "nothing" and "bad"
    // stay in with a code of zero.
    EXPECT_EQ(map.size(), 7u);
    EXPECT_EQ(map.qlicoCharWithName("select_down"), u'\xe900');
    // Reading starts after the third character, so "abc12345" yields hex 12345, of which 0x2345 is
    // kept.
    EXPECT_EQ(map.qlicoCharWithName("long"), u'\x2345');  // low 16 bits
    EXPECT_EQ(map.qlicoCharWithName("upper"), u'\xf0a1');
    EXPECT_EQ(map.qlicoCharWithName("nothing"), u'\0');
    EXPECT_EQ(map.qlicoCharWithName("bad"), u'\0');
    EXPECT_EQ(map.qlicoCharWithName("number"), std::nullopt);
    // "ic_" falls back to the bare name, never the other way round.
    EXPECT_EQ(map.qlicoCharWithName("ic_select_down"), u'\xe900');
    // A prefixed key that exists wins over its bare fallback: 0x41 rather than the 0x42 stored
    // under "both".
    EXPECT_EQ(map.qlicoCharWithName("ic_both"), u'A');
    EXPECT_EQ(map.qlicoCharWithName("ic_missing"), std::nullopt);
    const auto prefixedOnly = IconFontMap::fromJson(R"({"ic_only": "&#x43;"})");
    EXPECT_EQ(prefixedOnly.qlicoCharWithName("only"), std::nullopt);

    // Text that is not a JSON object, whether broken or an array, gives an empty map instead of
    // failing.
    EXPECT_TRUE(IconFontMap::fromJson("{not json").empty());
    EXPECT_TRUE(IconFontMap::fromJson("[1, 2]").empty());
}

TEST(IconFontMapTest, GlyphIsCentredAndLoweredByTheDescent) {
    // The x of 15 is (40 - 10) / 2; the y of 6 is the centred (40 - 20) / 2 = 10 shifted by the -4
    // passed last.
    EXPECT_EQ(iconGlyphOrigin(40, 40, 10, 20, -4), (noxa::ui::Point{15, 6}));
}

// Every widget below is made a child of the fixture's `window`, so under Qt's parent rules the
// window owns it and the tests never delete it.
class FlatControlsWidgetTest : public farlink::test::WidgetWindowTest {};

// Loads the bundled font at size 13 and checks that each listed name maps to a character the font
// can draw, so a map entry without a glyph fails here.
TEST_F(FlatControlsWidgetTest, TheShippedIconFontHasEveryMappedGlyph) {
    const auto font = NoxaFontsResourcesLoader::qlicoFontWithSize(13);
    ASSERT_TRUE(font.has_value());
    for (const char* name : {"select_down", "folder_open", "domain", "section_customers", "Service_Desk"}) {
        const auto glyph = NoxaFontsResourcesLoader::qlicoCharWithName(name);
        ASSERT_TRUE(glyph.has_value()) << name;
        EXPECT_TRUE(font->supportsCharacter(glyph->at(0))) << name;
    }
}

TEST_F(FlatControlsWidgetTest, IconControlsDrawOnlyWithNameColourAndSize) {
    auto* view = new NoxaIconView(window.get());
    view->setGeometry(0, 0, 24, 24);
    window->show();
    view->setIconName("select_down");
    view->setIconColor(Qt::blue);
    // With a font size of 0 the view draws nothing, even though name and colour are set; drewGlyph
    // reports whether the last paint put a glyph down.
    view->setFontSize(0);
    view->grab();
    EXPECT_FALSE(view->drewGlyph());
    view->setFontSize(16);
    const QImage picture = view->grab().toImage();
    EXPECT_TRUE(view->drewGlyph());
    bool blue = false;
    // Scans for any strongly blue, hardly red pixel, which shows the glyph was painted in the icon
    // colour.
    for (int y = 0; y < picture.height() && !blue; ++y) {
        for (int x = 0; x < picture.width() && !blue; ++x) blue = picture.pixelColor(x, y).blue() > 128 &&
                                                                   picture.pixelColor(x, y).red() < 64;
    }
    EXPECT_TRUE(blue);

    NoxaIconButton button(window.get());
    button.setIconColor(Qt::red);
    button.setFontSize(13);
    // The "ic_" name resolves to exactly one character, and that character becomes the button's
    // text.
    button.setIconName("ic_domain");
    EXPECT_EQ(button.text(), QString(QChar(0x25CF)));
    button.resize(20, 20);
    button.show();
    EXPECT_FALSE(button.grab().isNull());
    // An unknown name clears the text rather than keeping the previous glyph.
    button.setIconName("no_such_icon");
    EXPECT_TRUE(button.text().isEmpty());
}

TEST_F(FlatControlsWidgetTest, ComboIconBoxStaysAtTheRightEnd) {
    auto* combo = new NoxaComboBox(window.get());
    combo->addItems({"22", "80", "443"});
    combo->setGeometry(10, 10, 200, 22);
    window->show();
    // The icon box keeps its 22 x 22 size and follows the right edge: 200 - 22 = 178, then 300 -
    // 22 = 278 after the resize.
    EXPECT_EQ(combo->customButtonContainer()->geometry(), QRect(178, 0, 22, 22));
    combo->resize(300, 22);
    EXPECT_EQ(combo->customButtonContainer()->geometry(), QRect(278, 0, 22, 22));
    combo->setBorderColor(Qt::red);
    EXPECT_EQ(combo->borderColor(), QColor(Qt::red));
    // The border colour reaches the icon box's style sheet as #AARRGGBB text, here opaque red.
    EXPECT_TRUE(combo->customButtonContainer()->styleSheet().contains("#ffff0000"));
    combo->setLeftPadding(8);
    EXPECT_FALSE(combo->grab().isNull());
    EXPECT_EQ(combo->iconView()->iconName(), "select_down");
}

TEST_F(FlatControlsWidgetTest, SegmentedControlSelectsByClickAndDraws) {
    auto* control = new NoxaSegmentedControl(window.get());
    // There are two 80-wide segments, so the click at x 100 falls in the second (80 to 160) and
    // index 1 is selected.
    control->setSegments({"Local", "Remote"}, {80, 80});
    control->setGeometry(0, 0, 160, 24);
    window->show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 10), QPointF(100, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(control, &press);
    EXPECT_EQ(control->selectedSegment(), 1);
    control->setSelectionColor(Qt::blue);
    const QImage picture = control->grab().toImage();
    // Only the selected segment is filled with the selection colour: x 150 lies inside it and x 20
    // does not.
    EXPECT_EQ(picture.pixelColor(150, 3), QColor(Qt::blue));
    EXPECT_NE(picture.pixelColor(20, 3), QColor(Qt::blue));
}

}  // namespace
