/*
 * Tests popover menus from two sides. Plain rules decide how far a menu widens for its longest
 * entry and where a popup goes near its anchor. Real VuPopoverV2 menus are shown from a button in
 * the fixture's window. The Menu subclass builds its content in loadView, and the tests see that
 * this has run once the popup is shown. The placement cases fix where a popup lands relative to
 * anchor, window and screen, including pulling it back inside and cutting it to the window's
 * width.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLabel>

#include <memory>
#include <vector>

#include "WidgetTestWindow.h"
#include "support/QtApplication.h"
#include "viewer/widgets/MenuWidening.h"
#include "viewer/widgets/VuMenuButton.h"
#include "viewer/widgets/VuPopoverV2.h"

namespace {

using namespace viewer;
using farlink::test::pumpUntil;

// Builds a 100 x 20 subview flagged as an entry whose title measures `titleWidth`.
MenuSubview entry(double titleWidth) {
    return {{0, 0, 100, 20}, true, titleWidth, true};
}

TEST(MenuWideningTest, WidensOnlyForAnEntryThatDoesNotFit) {
    struct Case {
        std::vector<double> titles;
        double width;
    };
    // The menu must be the widest title plus 30 wide. 70 + 30 = 100 keeps the width, 120 + 30 =
    // 150 beats 80 + 30, and 71 + 30 = 101.
    const Case cases[] = {
        {{50, 60}, 100},   // all fit
        {{70}, 100},       // exactly the current width: no change
        {{80, 120}, 150},  // the widest entry decides
        {{71}, 101},
    };
    for (const auto& test : cases) {
        std::vector<MenuSubview> subviews;
        for (double title : test.titles) subviews.push_back(entry(title));
        // A wide subview that is not an entry does not count.
        subviews.push_back({{0, 0, 400, 20}, false, 0, false});
        EXPECT_EQ(widenedMenuWidth(100, subviews), test.width);
    }
}

TEST(MenuWideningTest, MarksMoveToTheNewEdgeAndTheRestTakesTheWidth) {
    std::vector<MenuSubview> subviews = {
        {{80, 4, 13, 13}, false, 0, true},   // a check mark
        {{80, 4, 13, 12}, false, 0, true},   // not 13 by 13: widened
        {{10, 30, 100, 20}, true, 90, true},
        {{0, 60, 50, 1}, false, 0, false}};
    // Widening to 150 moves a 13 x 13 mark to 150 - 15 = 135 and keeps its size. Every other
    // subview, whatever its flags, keeps its x and takes the full width of 150.
    widenMenuSubviews(150, subviews);
    EXPECT_EQ(subviews[0].frame, (noxa::ui::Rect{135, 4, 13, 13}));
    EXPECT_EQ(subviews[1].frame, (noxa::ui::Rect{80, 4, 150, 12}));
    EXPECT_EQ(subviews[2].frame, (noxa::ui::Rect{10, 30, 150, 20}));
    EXPECT_EQ(subviews[3].frame, (noxa::ui::Rect{0, 60, 150, 1}));
}

// Test menu whose loadView builds a 100 x 60 container holding two menu buttons and a 13 x 13 push
// button placed like a check mark. `first` gets the title passed in, so that title decides the
// widening.
class Menu : public VuPopoverV2 {
public:
    explicit Menu(const QString& longest) : longest_(longest) {}
    VuMenuButton* first = nullptr;
    VuMenuButton* second = nullptr;
    QWidget* mark = nullptr;

protected:
    void loadView() override {
        resize(100, 60);
        auto* container = new VuPopoverView(this);
        container->setGeometry(0, 0, 100, 60);
        first = new VuMenuButton(container);
        first->setGeometry(0, 0, 100, 20);
        first->translate(longest_);
        second = new VuMenuButton(container);
        second->setGeometry(0, 20, 100, 20);
        second->translate("B");
        mark = new QPushButton(container);
        mark->setGeometry(80, 24, 13, 13);
    }

private:
    QString longest_;
};

class PopoverMenuTest : public farlink::test::WidgetWindowTest {
protected:
    void SetUp() override {
        WidgetWindowTest::SetUp();
        anchor = new QPushButton("menu", window.get());
        window->show();
    }
    QPushButton* anchor = nullptr;
};

TEST_F(PopoverMenuTest, WidensToItsLongestEntryAndReusesItsPopup) {
    Menu menu("A rather long menu entry title");
    menu.showPopup(anchor);
    // The first show is waited for with pumpUntil before any size is read.
    ASSERT_TRUE(pumpUntil([&] { return menu.IsShown(); }));
    EXPECT_TRUE(menu.isViewDidLoad());
    // The expected width is the drawn width of the title plus 30, truncated to int, as in
    // widenedMenuWidth. The other entry takes that width, and the mark sits 15 in from the right
    // edge.
    const int expected =
        static_cast<int>(QFontMetricsF(menu.first->font()).horizontalAdvance(menu.first->text()) + 30);
    EXPECT_EQ(menu.width(), expected);
    EXPECT_EQ(menu.second->width(), expected);
    EXPECT_EQ(menu.mark->x(), expected - 15);
    EXPECT_EQ(menu.mark->width(), 13);

    QWidget* popup = menu.popover();
    menu.ClosePopover();
    EXPECT_FALSE(menu.IsShown());
    menu.showPopup(anchor);
    // Reopening after ClosePopover reuses the same popup widget and reports it shown at once, with
    // no wait.
    EXPECT_EQ(menu.popover(), popup);
    EXPECT_TRUE(menu.IsShown());
    menu.CloseAll();
    EXPECT_FALSE(menu.IsShown());
}

TEST_F(PopoverMenuTest, ASubmenuOpensOnHoverAndClosesWithItsParent) {
    Menu parent("A");
    Menu child("B");
    child.setParent(&parent);
    parent.showPopup(anchor);
    ASSERT_TRUE(pumpUntil([&] { return parent.IsShown(); }));
    parent.first->setSubmenuV2(&child, &parent);

    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // A disabled entry still highlights on hover but does not open its submenu.
    parent.first->setEnabled(false);
    QCoreApplication::sendEvent(parent.first, &enter);
    EXPECT_FALSE(child.IsShown());
    EXPECT_EQ(parent.first->cellBackground(), parent.first->palette().color(QPalette::Highlight));

    parent.first->setEnabled(true);
    QCoreApplication::sendEvent(parent.first, &enter);
    EXPECT_TRUE(child.IsShown());
    // Hovering a sibling closes the sub-menus opened from the others.
    QCoreApplication::sendEvent(parent.second, &enter);
    EXPECT_FALSE(child.IsShown());

    QCoreApplication::sendEvent(parent.first, &enter);
    ASSERT_TRUE(child.IsShown());
    // Closing everything from the child also closes its parent.
    child.CloseAll();
    EXPECT_FALSE(child.IsShown());
    EXPECT_FALSE(parent.IsShown());
}

TEST_F(PopoverMenuTest, SelectedFlagRecoloursOnlyAtTheNextDefaultLook) {
    VuMenuButton button(window.get());
    const QColor text = button.palette().color(QPalette::ButtonText);
    const QColor highlight = button.palette().color(QPalette::Highlight);
    ASSERT_NE(text, highlight);
    // setSelected only records the flag; the title colour changes at the next default look,
    // brought on here by a Leave event.
    button.setSelected(true);
    EXPECT_EQ(button.titleColor(), text);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.titleColor(), highlight);
    // setSelectedStateOff clears the flag and recolours right away; setSelectedStateOn sets the
    // flag without giving the cell a background.
    button.setSelectedStateOff();
    EXPECT_FALSE(button.selected());
    EXPECT_EQ(button.titleColor(), text);
    button.setSelectedStateOn();
    EXPECT_TRUE(button.selected());
    EXPECT_FALSE(button.cellBackground().isValid());
}

}  // namespace

namespace {

TEST(PopupOriginTest, MenusOpenIntoTheWindowAndStayOnTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize menu(180, 200);
    struct Case {
        const char* name;
        QRect anchor;
        QRect window;
        QPoint expected;
    };
    const Case cases[] = {
        // A top-bar button: under it.
        {"top bar", QRect(100, 20, 40, 30), QRect(0, 0, 1100, 700), QPoint(100, 50)},
        // A bottom-bar button: over it, inside the window.
        {"bottom bar", QRect(600, 670, 100, 30), QRect(0, 0, 1100, 700), QPoint(600, 470)},
        // At the screen's right edge: moved left to stay whole.
        {"right edge", QRect(1850, 20, 60, 30), QRect(800, 0, 1120, 700), QPoint(1740, 50)},
        // Under a button near the screen's bottom: moved up onto it.
        {"screen bottom", QRect(100, 1000, 40, 30), QRect(0, 950, 1100, 1000), QPoint(100, 880)},
    };
    // The top-bar menu opens at the anchor's bottom, 20 + 30 = 50. The bottom-bar menu would pass
    // the window's bottom at 700, so it goes above the anchor: 670 - 200 = 470. At the right edge
    // 1850 + 180 passes 1920, so x becomes 1920 - 180 = 1740. Below an anchor ending at 1030 the
    // menu would reach 1230, past 1080, so y becomes 1080 - 200 = 880.
    for (const Case& c : cases) EXPECT_EQ(popupOrigin(c.anchor, c.window, screen, menu), c.expected) << c.name;
    // An empty screen rect sets no screen limit, so the menu hangs under the anchor at 10 + 10 =
    // 20.
    EXPECT_EQ(popupOrigin(QRect(10, 10, 10, 10), QRect(0, 0, 800, 600), QRect(), menu), QPoint(10, 20))
        << "no screen known";
}

TEST(PopupOriginTest, PopupsStayInsideTheirWindowOnALargerScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QRect window(100, 50, 1024, 700);
    struct Case {
        const char* name;
        QRect anchor;
        QSize popup;
        PopupAlign align;
        QRect expected;
    };
    const Case cases[] = {
        // A menu from a button near the window's right edge moves left.
        {"right edge", QRect(1000, 80, 30, 30), QSize(180, 200), PopupAlign::LeftEdge, QRect(944, 110, 180, 200)},
        // A wide panel centred under such a button moves left as well.
        {"centred", QRect(960, 80, 30, 30), QSize(768, 420), PopupAlign::Centred, QRect(356, 110, 768, 420)},
        // Wider than the window: cut to its width, flush with its left edge.
        {"too wide", QRect(600, 80, 30, 30), QSize(1300, 300), PopupAlign::Centred, QRect(100, 110, 1024, 300)},
        // A bottom-bar menu opens upwards and stays on the window's left.
        {"bottom left", QRect(60, 700, 30, 30), QSize(180, 200), PopupAlign::LeftEdge, QRect(100, 500, 180, 200)},
        // Already inside: where it hangs.
        {"inside", QRect(300, 80, 30, 30), QSize(180, 200), PopupAlign::LeftEdge, QRect(300, 110, 180, 200)},
    };
    // The window spans x 100 to 1124. A 180-wide menu at 1000 would end at 1180, so it moves to
    // 1124 - 180 = 944. Centred on 975, the 768-wide panel would run from 591 to 1359, so it moves
    // to 356. The menu anchored at 60 starts at the window's left edge, 100. The y is the anchor's
    // bottom, 80 + 30 = 110, or 700 - 200 = 500 above the bottom-bar anchor.
    for (const Case& c : cases) {
        EXPECT_EQ(popupGeometry(c.anchor, window, screen, c.popup, c.align), c.expected) << c.name;
        // With left-edge alignment, popupOrigin must give the same top-left corner as
        // popupGeometry.
        if (c.align == PopupAlign::LeftEdge) {
            EXPECT_EQ(popupOrigin(c.anchor, window, screen, c.popup), c.expected.topLeft()) << c.name;
        }
    }
}

}  // namespace
