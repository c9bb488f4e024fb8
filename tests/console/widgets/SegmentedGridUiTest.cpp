/*
 * Tests three widgets: the segmented control's painting, the grid view's layout of child widgets,
 * and the text field that limits typed input. Pictures of the segmented control are rendered over
 * magenta, and its pixels are read to tell painted areas from unpainted ones. The grid test hides
 * rows and columns in the grid's model, calls `updateLayout`, and checks which children are hidden
 * and where they sit. The text field test sends key presses one character at a time. The last test
 * saves a picture of a grid and a segmented control together.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>

#include <vector>

#include "console/widgets/LimitedNSTextField.h"
#include "console/widgets/NoxaSegmentedControl.h"
#include "console/widgets/VornGridView.h"
#include "support/QtApplication.h"

namespace {

using namespace console;

// Draws the control over magenta, so that what it leaves unpainted shows.
QImage segmentedPicture(NoxaSegmentedControl& control) {
    QImage image(control.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    // Only the control and its children are drawn, with no background, so any pixel left unpainted
    // stays magenta.
    control.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Sends one key press per character, with key code 0 and the character as text, so the field
// handles it as typed input. No release is sent.
void typeInto(QWidget& field, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&field, &press);
    }
}

TEST(SegmentedControlUiTest, RoundsTheOuterCornersAndFillsTheSelectedSegment) {
    farlink::test::qtApplication();
    NoxaSegmentedControl control;
    control.resize(180, 24);
    // Three 60-wide segments fill the 180-pixel control exactly.
    control.setSegments({"", "", ""}, {60, 60, 60});
    control.setSelectedSegment(1);
    const QImage image = segmentedPicture(control);
    const QRgb magenta = QColor(Qt::magenta).rgb();
    // The corner pixels stay magenta because the outer corners are rounded. Pixel (57, 1), near
    // the first segment's right edge, is painted because the inner corners are square.
    EXPECT_EQ(image.pixel(0, 0), magenta);      // first segment: left corners rounded
    EXPECT_EQ(image.pixel(0, 23), magenta);
    EXPECT_NE(image.pixel(57, 1), magenta);     // ... its right corners are not
    EXPECT_EQ(image.pixel(179, 0), magenta);    // last segment: right corners rounded
    EXPECT_NE(image.pixel(122, 1), magenta);    // ... its left corners are not
    // x = 90 is the middle of segment 1, the selected one. x = 30 and x = 150 fall in the
    // unselected segments.
    EXPECT_EQ(QColor(image.pixel(90, 12)), control.selectionColor);
    EXPECT_EQ(QColor(image.pixel(30, 12)), control.backgroundColor);
    EXPECT_EQ(QColor(image.pixel(150, 12)), control.backgroundColor);

    // A single segment: rounded on its left side only.
    control.resize(60, 24);
    // The single segment is rounded on its left side only: both right corner pixels are painted.
    control.setSegments({"Only"}, {60});
    const QImage single = segmentedPicture(control);
    EXPECT_EQ(single.pixel(0, 0), magenta);
    EXPECT_NE(single.pixel(59, 0), magenta);
    EXPECT_NE(single.pixel(59, 23), magenta);

    // Nothing selected: every segment is filled with the background.
    control.resize(120, 24);
    control.setSegments({"", ""}, {60, 60});
    // With -1, no segment is selected.
    control.setSelectedSegment(-1);
    const QImage none = segmentedPicture(control);
    EXPECT_EQ(QColor(none.pixel(30, 12)), control.backgroundColor);
    EXPECT_EQ(QColor(none.pixel(90, 12)), control.backgroundColor);

    // A segment of width 0 draws nothing.
    control.setSegments({"A"}, {0});
    // The control is still 120 wide, but a zero-width segment paints nothing, so every pixel stays
    // magenta.
    const QImage empty = segmentedPicture(control);
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x) ASSERT_EQ(empty.pixel(x, y), magenta) << x << "," << y;
}

TEST(VornGridViewUiTest, PlacesChildrenAndHidesAHiddenColumn) {
    farlink::test::qtApplication();
    VornGridView grid;
    grid.resize(300, 120);
    for (int r = 0; r < 3; ++r) {
        std::vector<QWidget*> row;
        for (int c = 0; c < 3; ++c) row.push_back(new QLabel(QString::number(r * 3 + c + 1)));
        // Each row holds three labels numbered 1 to 9. The fourth row added below holds only one
        // label.
        grid.addRowWithViews(row);
    }
    grid.addRowWithViews({new QLabel("short")});  // fewer views than columns
    // The arguments are column then row. The short row still has a view in column 2.
    ASSERT_NE(grid.cellView(2, 3), nullptr);
    grid.model().setRowHidden(3, true);
    grid.model().setColumnHidden(1, true);
    grid.updateLayout();
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_TRUE(grid.cellView(1, r)->isHidden());
        // Column 2 starts right after column 0 plus 6 pixels of spacing, because the hidden column
        // 1 takes no width.
        EXPECT_EQ(grid.cellView(2, r)->x(), grid.cellView(0, r)->geometry().right() + 1 + 6);
    }
    // The hidden fourth row's only label is hidden too.
    EXPECT_TRUE(grid.cellView(0, 3)->isHidden());
    grid.model().setColumnHidden(1, false);
    grid.updateLayout();
    EXPECT_FALSE(grid.cellView(1, 0)->isHidden());
}

TEST(LimitedNSTextFieldUiTest, CorrectsTypedText) {
    farlink::test::qtApplication();
    LimitedNSTextField digits;
    // Type 0 accepts digits only. With a limit of 4, the fifth digit and the "x" are dropped.
    digits.setTextFieldType(0);
    digits.setMaxLength(4);
    typeInto(digits, "12345");
    EXPECT_EQ(digits.text(), "1234");
    digits.clear();
    typeInto(digits, "12x");
    EXPECT_EQ(digits.text(), "12");

    LimitedNSTextField any;
    // Type 1 accepts any character, but typing stops at 60 characters.
    any.setTextFieldType(1);
    any.setMaxLength(60);
    typeInto(any, QString(70, QChar('a')));
    EXPECT_EQ(any.text().size(), 60);
    // Text set by code is left alone.
    any.setText(QString(70, QChar('b')));
    EXPECT_EQ(any.text().size(), 70);
}

TEST(SegmentedGridGalleryUiTest, SavesAPicture) {
    farlink::test::qtApplication();
    QWidget sheet;
    sheet.resize(340, 200);
    sheet.setAutoFillBackground(true);
    auto* grid = new VornGridView(&sheet);
    grid->setGeometry(10, 10, 320, 110);
    for (int r = 0; r < 3; ++r) {
        std::vector<QWidget*> row;
        for (int c = 0; c < 3; ++c) {
            auto* cell = new QLabel(QString("r%1 c%2").arg(r + 1).arg(c + 1));
            cell->setStyleSheet("background: #dde6ef");
            row.push_back(cell);
        }
        grid->addRowWithViews(row);
    }
    // Column 1 is hidden in the saved picture as well, and the segmented control shows "Week"
    // selected.
    grid->model().setColumnHidden(1, true);
    grid->updateLayout();
    auto* segments = new NoxaSegmentedControl(&sheet);
    segments->setGeometry(10, 140, 240, 28);
    segments->setSegments({"Day", "Week", "Month", "Year"}, {60, 60, 60, 60});
    segments->setSelectedSegment(1);
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet.grab().save(folder + "/grid-and-segments.png"));
}

}  // namespace
