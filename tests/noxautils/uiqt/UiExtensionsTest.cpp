/*
 * Exercises the Qt helpers: tinting an image, turning a rounded BezierPath into a QPainterPath,
 * centring one window on another or placing it beside it, and batch translation of a widget tree's
 * texts through a lookup callback. The fixture's SetUp provides the application object that every
 * widget and geometry test needs.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "noxautils/uiqt/UiExtensions.h"
#include "support/QtApplication.h"

class UiExtensions : public testing::Test {
protected:
    void SetUp() override { farlink::test::qtApplication(); }
};

TEST_F(UiExtensions, TintCoversOpaquePixelsAndKeepsTransparency) {
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(10, 20, 30, 255));
    image.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    image.setPixelColor(2, 0, QColor(200, 200, 200, 128));

    // The tint replaces the colour channels and keeps each pixel's alpha: the half-transparent
    // grey becomes red at alpha 128, and the transparent pixel stays at alpha 0.
    const QImage tinted = noxa::ui::imageTintedWithColor(image, QColor(255, 0, 0));
    EXPECT_EQ(tinted.pixelColor(0, 0), QColor(255, 0, 0, 255));
    EXPECT_EQ(tinted.pixelColor(1, 0).alpha(), 0);
    EXPECT_EQ(tinted.pixelColor(2, 0).alpha(), 128);
    EXPECT_EQ(tinted.pixelColor(2, 0).red(), 255);
    EXPECT_EQ(tinted.pixelColor(2, 0).green(), 0);
}

TEST_F(UiExtensions, PainterPathFollowsTheRoundedRect) {
    const auto path = noxa::ui::toPainterPath(
        noxa::ui::BezierPath::bezierPathWithRoundedRect({0, 0, 100, 50}, 15, 10, 10));
    // The bounding box equals the input rectangle, so the rounding trims only the corners and
    // leaves the edges in place.
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 100, 50));
    EXPECT_TRUE(path.contains(QPointF(50, 25)));
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));  // the rounded corner is cut off
}

TEST_F(UiExtensions, CentringNeedsBothWindowsAndPlacingBesideNeedsTheOther) {
    QWidget parent;
    QWidget child;
    parent.setGeometry(100, 100, 400, 300);
    child.resize(200, 100);
    child.move(7, 7);
    // A null window on either side returns false and leaves the child where it was, which the next
    // check confirms.
    EXPECT_FALSE(noxa::ui::alignCenterParentWindow(nullptr, &child));
    EXPECT_FALSE(noxa::ui::alignCenterParentWindow(&parent, nullptr));
    EXPECT_EQ(child.pos(), QPoint(7, 7));
    EXPECT_TRUE(noxa::ui::alignCenterParentWindow(&parent, &child));
    EXPECT_EQ(child.frameGeometry().center(), parent.frameGeometry().center());

    const QPoint centred = child.pos();
    // With no other window, alignNextToWindow leaves the position unchanged.
    noxa::ui::alignNextToWindow(child, nullptr);
    EXPECT_EQ(child.pos(), centred);
    parent.move(150, 40);
    noxa::ui::alignNextToWindow(child, &parent);
    // The child lands just right of the parent's frame, at right() + 1 because QRect's right edge
    // is inclusive, and at the parent's top y of 40.
    EXPECT_EQ(child.pos(), QPoint(parent.frameGeometry().right() + 1, 40));
}

TEST_F(UiExtensions, TranslationSkipsEmptyTextsButNotEmptyColumnTitles) {
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* title = new QLabel("TITLE_KEY");
    auto* empty = new QLabel("");
    auto* box = new QCheckBox("CHECK_KEY");
    auto* field = new QLineEdit();
    field->setPlaceholderText("HINT_KEY");
    auto* table = new QTableWidget(0, 2);
    table->setHorizontalHeaderLabels({"COLUMN_KEY", ""});
    auto* ignored = new QWidget();
    // This property makes translateSubviews skip the widget along with its children, so INSIDE_KEY
    // is neither looked up nor changed.
    ignored->setProperty("Noxa_ignoreBatchTranslation", true);
    auto* inside = new QLabel("INSIDE_KEY", ignored);
    auto* image = new QLabel();
    image->setPixmap(QPixmap(4, 4));
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(empty), static_cast<QWidget*>(box),
                       static_cast<QWidget*>(field), static_cast<QWidget*>(table), ignored, static_cast<QWidget*>(image)}) {
        layout->addWidget(w);
    }

    QStringList asked;
    // The callback wraps each key in angle brackets so every result shows which key produced it,
    // and asked records each lookup.
    noxa::ui::translateSubviews(root, [&](const QString& key) {
        asked << key;
        return "<" + key + ">";
    });
    EXPECT_EQ(title->text(), "<TITLE_KEY>");
    // An empty label text is left untouched, while the empty second column title is still looked
    // up and becomes "<>".
    EXPECT_EQ(empty->text(), "");
    EXPECT_EQ(box->text(), "<CHECK_KEY>");
    EXPECT_EQ(field->placeholderText(), "<HINT_KEY>");
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "<COLUMN_KEY>");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "<>");
    EXPECT_EQ(inside->text(), "INSIDE_KEY");
    EXPECT_FALSE(asked.contains("INSIDE_KEY"));
}
