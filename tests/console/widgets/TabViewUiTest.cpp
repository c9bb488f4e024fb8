/*
 * Drives `NoxaTabView` with real widgets and a recording delegate. The view asks its delegate
 * whether a tab may be selected and whether to build a custom button. It tells the delegate of
 * each selection only after the click's events are handled, so the tests pump events before
 * checking. A selection bar follows the clicked button, and its shape depends on the orientation.
 * The last test saves a picture of horizontal and vertical bars with badges.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include <vector>

#include "console/widgets/NoxaBadgeView.h"
#include "console/widgets/NoxaTabView.h"
#include "noxautils/uiqt/IconSource.h"
#include "support/QtApplication.h"

namespace {

using namespace console;

class TabViewWidgetTest : public testing::Test {
protected:
    void SetUp() override { farlink::test::qtApplication(); }
};

// An owner that refuses one tag, records the selections and makes one
// custom button when asked to.
struct RecordingTabOwner : NoxaTabViewDelegate {
    // The default of -100 matches no tag used here, so nothing is refused unless a test sets it.
    int64_t refused = -100;
    bool makeCustom = false;
    std::vector<int64_t> selections;
    bool canSelectTabWithTag(NoxaTabView&, int64_t tag) override { return tag != refused; }
    void selectedTabWithTag(NoxaTabView&, int64_t tag) override { selections.push_back(tag); }
    // Returning null makes the view build its default button. When `makeCustom` is set, a bare
    // base button with a 60 by 30 minimum size is used instead.
    NoxaTabButtonBase* createButtonForTabView(NoxaTabView&) override {
        if (!makeCustom) return nullptr;
        auto* own = new NoxaTabButtonBase;
        own->setMinimumSize(60, 30);
        return own;
    }
};

// Sends a press and then a release at the button's centre, the pair that makes up a click.
void clickTab(QWidget* button) {
    const QPointF centre = QRectF(button->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
}

// Renders the named icon at 48 pixels in a dark grey.
QImage tabIcon(const char* name) { return noxa::ui::iconImage(name, 48, QColor("#444b57")); }

TEST_F(TabViewWidgetTest, ClicksReachTheOwnerAfterTheClickAndRespectItsVeto) {
    NoxaTabView tabs;
    RecordingTabOwner owner;
    owner.refused = 2;
    tabs.setDelegate(&owner);
    tabs.resize(500, 90);
    tabs.addButtonWithTitle("Devices", {}, 1);
    tabs.addButtonWithTitle("Requests", {}, 2);
    // Only the third tab, tag 3, is built after `makeCustom` is set, so it alone is custom.
    owner.makeCustom = true;
    NoxaTabButtonBase* custom = tabs.addButtonWithTitle("Own", {}, 3);
    tabs.show();
    EXPECT_EQ(tabs.orientation(), TabOrientation::horizontal);
    EXPECT_EQ(tabs.tabsCount(), 3);
    // `tabButtonWithTag` finds default buttons only, so the custom tag 3 gives null.
    EXPECT_EQ(tabs.tabButtonWithTag(3), nullptr);
    EXPECT_EQ(tabs.selectedTabTag(), -1);
    tabs.selectTabWithTag(99);
    EXPECT_TRUE(owner.selections.empty());

    NoxaTabButton* devices = tabs.tabButtonWithTag(1);
    ASSERT_TRUE(devices);
    clickTab(devices);
    EXPECT_TRUE(owner.selections.empty()) << "the owner hears of it after the click";
    // The notice arrives only once events are pumped.
    ASSERT_TRUE(farlink::test::pumpUntil([&] { return owner.selections.size() == 1; }));
    EXPECT_TRUE(devices->selected());
    EXPECT_TRUE(tabs.selectionBar()->isVisible());
    // The bar lines up with the selected button's left edge and is 4 high.
    EXPECT_EQ(tabs.selectionBar()->geometry().left(), devices->geometry().left());
    EXPECT_EQ(tabs.selectionBar()->height(), 4);

    const QRect before = tabs.selectionBar()->geometry();
    // Tag 2 is refused, so only the custom tab's tag 3 is recorded. The bar moves to the custom
    // tab, yet no tab counts as selected.
    clickTab(tabs.tabButtonWithTag(2));
    clickTab(custom);
    ASSERT_TRUE(farlink::test::pumpUntil([&] { return owner.selections.size() == 2; }));
    EXPECT_EQ(owner.selections, (std::vector<int64_t>{1, 3}));
    EXPECT_NE(tabs.selectionBar()->geometry(), before) << "the bar moves to the custom button";
    EXPECT_FALSE(custom->selected());
    EXPECT_FALSE(devices->selected());
    EXPECT_EQ(tabs.selectedTabTag(), -1);

    tabs.removeAllButtons();
    EXPECT_EQ(tabs.tabsCount(), 0);
    // With no buttons left, the selection bar is hidden.
    EXPECT_FALSE(tabs.selectionBar()->isVisible());
}

TEST_F(TabViewWidgetTest, VerticalButtonsAre32HighAndAsWideAsTheStack) {
    NoxaTabView tabs;
    tabs.setOrientation(TabOrientation::vertical);
    tabs.resize(220, 300);
    tabs.show();
    NoxaTabButtonBase* first = tabs.addButtonWithTitle("Devices", {}, 1);
    tabs.addButtonWithTitle("", {}, 2);
    tabs.selectTabWithTag(1);
    // A vertical button is 32 high and as wide as the viewport less 8 on each side.
    EXPECT_EQ(first->height(), 32);
    EXPECT_EQ(first->width(), tabs.viewport()->width() - 16);
    // The vertical bar is 4 wide at x 0 and matches the button's y and height.
    EXPECT_EQ(tabs.selectionBar()->geometry(), QRect(0, first->y(), 4, 32));
    auto* second = tabs.tabButtonWithTag(2);
    // An empty title and no image hide both views. Setting a title shows the title view again.
    EXPECT_TRUE(second->titleView()->isHidden());
    EXPECT_TRUE(second->imageView()->isHidden());
    second->setTitle("Requests");
    EXPECT_FALSE(second->titleView()->isHidden());
}

TEST_F(TabViewWidgetTest, GalleryOfHorizontalAndVerticalBarsWithBadges) {
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    sheet.resize(760, 360);
    auto* horizontal = new NoxaTabView(&sheet);
    horizontal->setGeometry(10, 10, 740, 110);
    horizontal->setSelectedColor(QColor("#e8eefc"));
    horizontal->addButtonWithTitle("Devices", tabIcon("calendar"), 1);
    // `addButtonWithTitle` returns the new button, so its badge can be set straight away.
    horizontal->addButtonWithTitle("Requests", tabIcon("message_information"), 2)->setBadge(4);
    horizontal->addButtonWithTitle("Settings", tabIcon("message_ok"), 3);
    auto* vertical = new NoxaTabView(&sheet);
    vertical->setOrientation(TabOrientation::vertical);
    vertical->setGeometry(10, 130, 240, 220);
    vertical->setTabWidth(52);
    vertical->setSelectedColor(QColor("#e8eefc"));
    vertical->addButtonWithTitle("Devices", {}, 1);
    vertical->addButtonWithTitle("Requests", {}, 2)->setBadge(12);
    vertical->addButtonWithTitle("History", {}, 3);
    sheet.show();
    horizontal->selectTabWithTag(2);
    vertical->selectTabWithTag(1);
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet.grab().save(folder + "/tab-views.png"));
    // The badge keeps the number it was given.
    EXPECT_EQ(horizontal->tabButtonWithTag(2)->badgeView()->intValue(), 4);
}

}  // namespace
