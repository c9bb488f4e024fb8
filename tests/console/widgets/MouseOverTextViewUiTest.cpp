/*
 * Tests MouseOverTextView, which reports the group index of a clicked name in a
 * backslash-separated path to its controller. It also tests how the hover controls paint, the
 * highlight and underline of the cell and link controls, and how OverButton tints its image.
 * Clicks go through a hover at the point and then a real press event on the viewport, with a
 * recording target that keeps each reported index in order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QMouseEvent>

#include <vector>

#include "console/widgets/ButtonBlackOver.h"
#include "console/widgets/MouseOverTextView.h"
#include "console/widgets/OverWhiteButton.h"
#include "support/QtApplication.h"

namespace {

using namespace console;

// Keeps every index it is told, so a test can check both the order and the number of calls.
struct RecordingGroupTarget : GroupPathTarget {
    std::vector<int> indices;
    void goToGroupIndex(int index) override { indices.push_back(index); }
};

// The middle of the character at `position`, in viewport coordinates.
QPoint characterPoint(MouseOverTextView& view, int position) {
    // Positions are taken in the view's document: the character starts at `position` and ends at
    // `position + 1`.
    QTextCursor cursor(view.document());
    cursor.setPosition(position);
    const QRect before = view.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect after = view.cursorRect(cursor);
    // Midway between the cursor before and after the character, at the line's centre height, so
    // the point falls inside the glyph.
    return {(before.left() + after.left()) / 2, before.center().y()};
}

void clickAt(MouseOverTextView& view, QPoint point) {
    // Hovers first so the view knows which word is under the point when the press arrives.
    view.hoverAt(point);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), view.viewport()->mapToGlobal(QPointF(point)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the viewport, which receives the mouse events.
    QCoreApplication::sendEvent(view.viewport(), &press);
}

TEST(MouseOverTextViewUiTest, ClickGivesTheGroupIndexOfTheHoveredName) {
    farlink::test::qtApplication();
    MouseOverTextView view;
    view.resize(400, 60);
    const QString path = QStringLiteral("Company\\Sales\\Berlin");
    view.setPlainText(path);
    view.show();
    RecordingGroupTarget target;
    view.setController(&target);

    // Two characters into "Berlin" lands inside that name; it should report 2, and "Company" below
    // should report 0.
    clickAt(view, characterPoint(view, static_cast<int>(path.indexOf("Berlin")) + 2));
    EXPECT_TRUE(view.hoveredWordUnderlined());
    clickAt(view, characterPoint(view, 1));
    EXPECT_EQ(target.indices, (std::vector<int>{2, 0}));

    // Hovering the separator itself underlines nothing.
    view.hoverAt(characterPoint(view, static_cast<int>(path.indexOf('\\'))));
    EXPECT_FALSE(view.hoveredWordUnderlined());

    view.setController(nullptr);
    // With no controller the click reports nothing, so the count stays at 2.
    clickAt(view, characterPoint(view, 1));  // nothing to tell, nothing happens
    EXPECT_EQ(target.indices.size(), 2u);
}

TEST(MouseOverTextViewUiTest, HoverControlsPicture) {
    farlink::test::qtApplication();
    QWidget sheet;
    auto* layout = new QHBoxLayout(&sheet);
    auto* outside = new OverWhiteButton("Connect");
    auto* inside = new OverWhiteButton("Connect");
    inside->setMouseInside(true);
    auto* disabled = new OverWhiteButton("Connect");
    disabled->setEnabled(false);
    auto* text = new MouseHoverBlackText("Details");
    auto* textHover = new MouseHoverBlackText("Details");
    textHover->setMouseInside(true);
    // Adding the widgets to the layout reparents them to `sheet`, which then owns them.
    for (QWidget* w : std::vector<QWidget*>{outside, inside, disabled, text, textHover}) layout->addWidget(w);
    sheet.resize(sheet.sizeHint());
    const QImage picture = sheet.grab().toImage();
    // Pixel (1, 1) of each button is inside its background; outside and inside must differ as
    // shown.
    EXPECT_EQ(picture.pixelColor(outside->geometry().topLeft() + QPoint(1, 1)), QColor("#ffffff"));
    EXPECT_EQ(picture.pixelColor(inside->geometry().topLeft() + QPoint(1, 1)), QColor("#0079a7"));
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + "/hover-controls.png"));
}

TEST(MouseOverTextViewUiTest, LegacyHighlightAndUnderline) {
    farlink::test::qtApplication();
    console::CustomCell cell("OK");
    cell.setHighlighted(true);
    EXPECT_EQ(cell.backgroundColor(), QColor("#E0E0E0"));
    cell.setHighlighted(false);
    EXPECT_EQ(cell.backgroundColor(), QColor("#0079a7"));
    cell.setEnabled(false);
    // A disabled cell keeps its background when highlighted.
    cell.setHighlighted(true);  // pressing it disabled changes nothing
    EXPECT_EQ(cell.backgroundColor(), QColor("#0079a7"));

    console::ButtonBlackOver link("More");
    link.setMouseInside(true);
    EXPECT_TRUE(link.font().underline());
    link.setEnabled(false);
    link.setMouseInside(false);  // leaving removes it even when disabled
    EXPECT_FALSE(link.font().underline());
}

TEST(MouseOverTextViewUiTest, OverButtonTintsItsImageAndRestoresIt) {
    farlink::test::qtApplication();
    QImage black(8, 8, QImage::Format_ARGB32);
    black.fill(Qt::black);
    console::OverButton button("Open");
    button.setImage(black);
    button.setMouseInside(true);
    // While the pointer is over it, the button shows a tinted copy instead of the image it was
    // given.
    EXPECT_NE(button.shownImage(), black);
    EXPECT_TRUE(button.font().underline());
    // A new image while the pointer is over it shows untinted and stays.
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // A new image while hovered is shown untinted and is still shown after the pointer leaves.
    button.setImage(red);
    EXPECT_EQ(button.shownImage(), red);
    button.setMouseInside(false);
    EXPECT_EQ(button.shownImage(), red);
    EXPECT_FALSE(button.font().underline());
}

}  // namespace
