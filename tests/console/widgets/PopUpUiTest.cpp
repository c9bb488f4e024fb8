/*
 * Exercises the pop-up button and menu widgets on screen. The button holds items and a selection
 * and, when clicked, opens a `NoxaPopUpMenu` in its own popup window of row buttons. Choosing a
 * row updates the selection at once, but the button's action and the window's removal happen
 * later, so the tests pump events with `pumpUntil` and use `QPointer` to see the window deleted. A
 * menu can also be shown at a point as a context menu that reports row tags. The last test saves a
 * picture of an open menu.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <vector>

#include "console/widgets/NoxaPopUpButton.h"
#include "console/widgets/NoxaPopUpMenu.h"
#include "support/QtApplication.h"

namespace {

using namespace console;

class PopUpWidgetTest : public testing::Test {
protected:
    void SetUp() override { farlink::test::qtApplication(); }
};

// Turns the scroll offset into a row number by dividing by the row height and rounding.
int firstVisibleRow(const NoxaPopUpMenu& menu) {
    return qRound(menu.scrollArea()->verticalScrollBar()->value() / kPopUpRowHeight);
}

TEST_F(PopUpWidgetTest, ChoosingTheThirdRowSelectsItAndCallsTheActionOnceAfterTheClick) {
    QWidget window;
    window.resize(300, 200);
    auto* button = new NoxaPopUpButton(&window);
    button->setGeometry(20, 20, 160, 28);
    button->addItemWithTitle("Ten", int64_t{10});
    button->addItemWithTitle("Twenty", int64_t{20});
    button->addItemWithTitle("Thirty", int64_t{30});
    button->selectItemWithData(int64_t{20});
    EXPECT_EQ(button->text(), "Twenty");
    window.show();
    int actions = 0;
    button->setAction([&](NoxaPopUpButton& sender) {
        EXPECT_EQ(&sender, button);
        ++actions;
    });

    button->click();
    NoxaPopUpMenu* menu = button->menu();
    // The list opens as a Qt::Popup window that is 2 pixels wider than the 160-pixel button.
    ASSERT_TRUE(menu && menu->window());
    EXPECT_TRUE(menu->window()->windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(menu->window()->width(), 160 + 2);
    ASSERT_EQ(menu->buttons().size(), 3);
    EXPECT_TRUE(menu->buttons()[1]->selected());
    // The QPointer becomes null once the popup window is deleted. The pump loop below waits for
    // that.
    QPointer<QWidget> list = menu->window();
    menu->buttons()[2]->click();
    EXPECT_EQ(button->selectedItemIndex(), 2);
    EXPECT_EQ(button->text(), "Thirty");
    // The action is deferred until after the click. The pump runs events until both the action has
    // run and the window is gone.
    EXPECT_EQ(actions, 0) << "the action waits for the click to finish";
    EXPECT_TRUE(farlink::test::pumpUntil([&] { return actions > 0 && list.isNull(); }));
    EXPECT_EQ(actions, 1);
}

TEST_F(PopUpWidgetTest, LongListShowsTheSelectionSixthWithAScrollerShortOneHasNone) {
    NoxaPopUpMenu menu;
    for (int row = 0; row < 25; ++row) menu.addItemWithTitle(QString("Row %1").arg(row));
    menu.setSelectedItemIndex(12);
    menu.presentMenuFromPoint({300, 100}, 180, [](int) {});
    ASSERT_TRUE(menu.scrollArea());
    // The scroll area is 360 high, the same as `popUpListHeight(25)`. The first row shown is 7, as
    // `visibleRange` gives for row 12 of 25.
    EXPECT_EQ(menu.scrollArea()->height(), 360);
    EXPECT_EQ(firstVisibleRow(menu), 7);
    EXPECT_TRUE(menu.scrollArea()->verticalScrollBar()->isVisible());

    NoxaPopUpMenu shortMenu;
    shortMenu.addItems({"One", "Two", "Three"});
    shortMenu.presentMenuFromPoint({300, 100}, 180, [](int) {});
    EXPECT_EQ(shortMenu.scrollArea()->height(), 108);
    EXPECT_FALSE(shortMenu.scrollArea()->verticalScrollBar()->isVisible());
    QPointer<QWidget> shortList = shortMenu.window();
    QPointer<QWidget> longList = menu.window();
    // The windows are deleted later, not inside `closeMenu`, so the test pumps events until both
    // pointers are null.
    shortMenu.closeMenu();
    menu.closeMenu();
    EXPECT_TRUE(farlink::test::pumpUntil([&] { return shortList.isNull() && longList.isNull(); }));
}

TEST_F(PopUpWidgetTest, ContextMenuReportsTheRowsTagAndAnOutsideClickReportsNothing) {
    std::vector<int> chosen;
    NoxaPopUpMenu menu;
    for (const int tag : {7, 8, 9}) menu.addItemWithTitle(QString("Tag %1").arg(tag), true, tag);
    // This call takes no width argument. The menu's right edge ends at the given x, since right()
    // + 1 == 400.
    menu.presentMenuFromPoint({400, 100}, [&](int tag) { chosen.push_back(tag); });
    EXPECT_EQ(menu.window()->geometry().right() + 1, 400);
    menu.buttons()[1]->click();
    EXPECT_EQ(chosen, std::vector<int>{8});
    // After a tag click, `selectedItemIndex` holds the tag 8, not the row index 1.
    EXPECT_EQ(menu.selectedItemIndex(), 8);

    NoxaPopUpMenu other;
    other.addItems({"Open", "Remove"});
    other.presentMenuFromPoint({400, 300}, [&](int tag) { chosen.push_back(tag); });
    QPointer<QWidget> list = other.window();
    ASSERT_TRUE(list);
    // (-20, -20) is outside the popup window. A press there closes the menu without calling the
    // callback, so `chosen` is unchanged.
    const QPointF outside(-20, -20);
    QMouseEvent press(QEvent::MouseButtonPress, outside, list->mapToGlobal(outside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list.data(), &press);
    EXPECT_TRUE(farlink::test::pumpUntil([&] { return list.isNull(); }));
    EXPECT_EQ(chosen, std::vector<int>{8});
}

TEST_F(PopUpWidgetTest, GalleryOfAnOpenMenuWithAScroller) {
    QWidget window;
    window.resize(320, 460);
    window.setAutoFillBackground(true);
    auto* button = new NoxaPopUpButton(&window);
    button->setGeometry(20, 20, 200, 28);
    std::vector<PopUpItem> items;
    for (int row = 0; row < 25; ++row) items.push_back({"Language " + std::to_string(row), std::nullopt});
    button->setItems(items);
    button->setSelectedItemIndex(12);
    auto* borderless = new NoxaPopUpButton(&window);
    borderless->setIsBorderless(true);
    borderless->setGeometry(230, 20, 80, 28);
    borderless->setItems({{"Sort", std::nullopt}});
    borderless->setSelectedItemIndex(0);
    window.show();
    button->click();
    QPointer<QWidget> list = button->menu()->window();
    ASSERT_TRUE(list);
    // The popup is its own top-level window, so grabbing the main window leaves it out. Its
    // picture is drawn at y 48, just under the button (20 + 28).
    QImage picture = window.grab().toImage();
    {
        QPainter painter(&picture);
        painter.drawImage(QPoint(20, 48), list->grab().toImage());
    }
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + "/popup-menu-open.png"));
    button->menu()->closeMenu();
    EXPECT_TRUE(farlink::test::pumpUntil([&] { return list.isNull(); }));
}

}  // namespace
