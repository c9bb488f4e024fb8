/*
 * Checks the suggestion popup in two layers. The static rules of PopupSuggestions are called
 * directly: item descriptions, index lookup, button and list geometry, and when a mouse press
 * hides the list. Then a NoxaPopupTextField inside the shared window fixture is driven through its
 * button, synthetic presses and row selection.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMouseEvent>

#include <memory>

#include "WidgetTestWindow.h"
#include "support/QtApplication.h"
#include "viewer/widgets/NoxaPopupTextField.h"
#include "viewer/widgets/PopupSuggestions.h"

namespace {

using namespace viewer;
using Place = PopupSuggestions::PressPlace;

TEST(PopupSuggestionsTest, ListRules) {
    // The second item has a value but no description, and the third has a description but no
    // value.
    const std::vector<NoxaPopupTextItem> items = {NoxaPopupTextItem::itemWithValue("22", "22 (SSH)"),
                                                  NoxaPopupTextItem::itemWithValue("80", std::nullopt),
                                                  NoxaPopupTextItem::itemWithValue(std::nullopt, "none")};
    EXPECT_EQ(items[0].description(), "22 (SSH)");
    // With no description given, the description falls back to the value, so "80" shows as "80".
    EXPECT_EQ(items[1].description(), "80");
    // The result points into the vector itself; indexes outside 0..size-1 give nullptr, here -1
    // and 3 for three items.
    EXPECT_EQ(PopupSuggestions::valueForIndex(items, -1), nullptr);
    EXPECT_EQ(PopupSuggestions::valueForIndex(items, 3), nullptr);
    EXPECT_EQ(PopupSuggestions::valueForIndex(items, 2), &items[2]);

    // For a 120 by 22 field the button is a square of the field's height at the right edge: x =
    // 120 - 22 = 98. The text gets 96 points, ending before the button.
    EXPECT_EQ(PopupSuggestions::buttonFrame(120, 22), (noxa::ui::Rect{98, 1, 22, 22}));
    EXPECT_EQ(PopupSuggestions::textWidth(120, 22), 96);
    // The list is as tall as its content up to a cap of 150: 90 stays 90, and 400 becomes 150.
    EXPECT_EQ(PopupSuggestions::listHeight(90), 90);
    EXPECT_EQ(PopupSuggestions::listHeight(400), 150);

    // A press in the list never hides it. A press in the field's window hides it only when the
    // second argument is false. A press anywhere else hides it.
    EXPECT_FALSE(PopupSuggestions::pressHidesList(Place::InList, false));
    EXPECT_FALSE(PopupSuggestions::pressHidesList(Place::InFieldWindow, true));
    EXPECT_TRUE(PopupSuggestions::pressHidesList(Place::InFieldWindow, false));
    EXPECT_TRUE(PopupSuggestions::pressHidesList(Place::Elsewhere, false));
}

class PopupTextFieldTest : public farlink::test::WidgetWindowTest {
protected:
    // The field gets the 120 by 22 geometry used above, and a second widget below it serves as an
    // outside press target. There are 31 rows: ports 1000 to 1029 with values only, then "nothing"
    // at index 30 with no value.
    void SetUp() override {
        WidgetWindowTest::SetUp();
        field = new NoxaPopupTextField(window.get());
        field->setGeometry(10, 10, 120, 22);
        other = new QWidget(window.get());
        other->setGeometry(10, 100, 100, 50);
        std::vector<NoxaPopupTextItem> items;
        for (int port = 0; port < 30; ++port) {
            items.push_back(NoxaPopupTextItem::itemWithValue(std::to_string(1000 + port), std::nullopt));
        }
        items.push_back(NoxaPopupTextItem::itemWithValue(std::nullopt, "nothing"));
        field->setItems(items);
        window->show();
    }
    // Sends a left-button press straight to the widget, giving it a global position mapped from
    // the local one so that both coordinates agree.
    void press(QWidget* widget, QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
    NoxaPopupTextField* field = nullptr;
    QWidget* other = nullptr;
};

TEST_F(PopupTextFieldTest, ButtonOpensAReusedListUnderTheField) {
    // Inside the widget the button sits at y 0, while buttonFrame gives y 1.
    EXPECT_EQ(field->popupButton()->geometry(), QRect(98, 0, 22, 22));
    field->popupButton()->click();
    ASSERT_TRUE(field->isPopupVisible());
    QWidget* list = field->popupWindow();
    // The list is as wide as the field, and 31 rows exceed the cap, so it is 150 high.
    EXPECT_EQ(list->size(), QSize(120, 150));
    // The list is its own window, placed in global coordinates at the field's bottom-left corner.
    EXPECT_EQ(list->pos(), field->mapToGlobal(QPoint(0, 22)));

    // The button toggles the list. Reopening it shows the same window object again, not a new one.
    field->popupButton()->click();
    EXPECT_FALSE(field->isPopupVisible());
    field->popupButton()->click();
    EXPECT_EQ(field->popupWindow(), list);
    EXPECT_TRUE(field->isPopupVisible());
}

TEST_F(PopupTextFieldTest, PressesOutsideTheFieldClose) {
    field->showPopup();
    press(field, QPoint(5, 5));
    EXPECT_TRUE(field->isPopupVisible());
    // A press on the field leaves the list open; a press on the other widget in the same window
    // closes it.
    press(other, QPoint(5, 5));
    EXPECT_FALSE(field->isPopupVisible());
}

TEST_F(PopupTextFieldTest, ChoosingARowSetsItsValue) {
    field->showPopup();
    // Choosing row 2 sets the text to its value "1002" and closes the list.
    field->selectRow(2);
    EXPECT_EQ(field->text(), "1002");
    EXPECT_FALSE(field->isPopupVisible());
    field->showPopup();
    field->selectRow(30);  // no value: the text stays
    EXPECT_EQ(field->text(), "1002");
    EXPECT_FALSE(field->isPopupVisible());
    // The valueless row still shows its description in the list.
    EXPECT_EQ(field->tableView()->item(30)->text(), "nothing");
}

}  // namespace
