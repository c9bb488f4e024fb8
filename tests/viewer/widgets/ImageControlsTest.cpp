/*
 * Tests the small image and button controls, first through the plain rules in SmallControlRules
 * and then through the widgets themselves. The rules cover which drag operation each control
 * takes, the blue button's colours, image names and re-anchoring a layer. ClickableImage gets its
 * pictures from a function passed in, and the test records that function's calls to see which
 * names load and in what order. Drag and drop is driven by sending Qt events straight to a widget
 * and reading whether the widget accepted each event.
 */
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <memory>

#include "WidgetTestWindow.h"
#include "support/QtApplication.h"
#include "viewer/widgets/ClickableImage.h"
#include "viewer/widgets/SmallControlRules.h"

namespace {

using namespace viewer;

// Going by the cases, a DragOffer's three flags mean copy offered, link offered and file names
// present. A button takes a copy and an image takes a link, and both need file names.
TEST(SmallControlRulesTest, DragOperations) {
    struct Case {
        DragOffer offer;
        DragOperation button, image;
    };
    const Case cases[] = {
        {{true, false, true}, DragOperation::Copy, DragOperation::None},  // copy only: refused by images
        {{false, true, true}, DragOperation::None, DragOperation::Link},
        {{true, true, false}, DragOperation::None, DragOperation::None},  // no file names
        {{true, true, true}, DragOperation::Copy, DragOperation::Link},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(buttonDragOperation(test.offer), test.button);
        EXPECT_EQ(imageDragOperation(test.offer), test.image);
    }
}

TEST(SmallControlRulesTest, BlueButtonColoursAndImageNames) {
    // The arguments are enabled, then hovered, matching the widget test below. Enabled and idle,
    // enabled and hovered, and disabled but hovered each give a different colour.
    EXPECT_EQ(overBlueBackground(true, false), 0x009FE0u);
    EXPECT_EQ(overBlueBackground(true, true), 0xC0C0C0u);
    EXPECT_EQ(overBlueBackground(false, true), 0xA6DDF4u);  // stays light blue when hovered
    // A name made only of spaces counts as no name.
    EXPECT_EQ(clickableImageName("  "), "");
    EXPECT_EQ(clickableImageName("mic-on"), "mic-on");
}

TEST(SmallControlRulesTest, AnchorMovesToTheCentreWithoutMovingThePicture) {
    struct Case {
        LayerPlacement layer;
        AffineTransform transform;
        noxa::ui::Point position;
    };
    // With bounds of 100 x 50 the centre lies 50, 25 from the layer's corner. Anchor {0,0} at
    // {10,20} therefore moves to {60,45}, and anchor {1,1} moves by -50, -25 to {-40,-5}.
    const Case cases[] = {
        {{{0, 0}, {10, 20}}, {}, {60, 45}},                // bounds 100 x 50
        {{{1, 1}, {10, 20}}, {}, {-40, -5}},
        {{{0, 0}, {10, 20}}, {2, 0, 0, 2, 7, 9}, {110, 70}},  // scaled: the offset scales, translation cancels
        {{{0, 0}, {0, 0}}, {0, 1, -1, 0, 0, 0}, {-25, 50}},    // a quarter turn
        {{{0.5, 0.5}, {10, 20}}, {2, 0, 0, 2, 0, 0}, {10, 20}},  // already centred: unchanged
    };
    // The offset to the centre passes through the transform without its translation. For
    // {0,1,-1,0} the offset (50,25) becomes (0*50 - 1*25, 1*50 + 0*25) = (-25,50), added to a
    // position of {0,0}.
    for (const auto& test : cases) {
        const auto moved = anchorAtCentre(test.layer, 100, 50, test.transform);
        EXPECT_EQ(moved.anchorPoint, (noxa::ui::Point{0.5, 0.5}));
        EXPECT_EQ(moved.position, test.position);
    }
}

class ImageControlsWidgetTest : public farlink::test::WidgetWindowTest {};

TEST_F(ImageControlsWidgetTest, ClickableImageFollowsTheMouseOnlyWhileEnabled) {
    QStringList loaded;
    auto* image = new ClickableImage(window.get(), [&](const QString& name) {
        loaded << name;
        QPixmap picture(8, 8);
        picture.fill(Qt::green);
        return picture;
    });
    image->setEnableImageName("on");
    image->setDisableImageName("off");
    int clicks = 0;
    image->SetClickableBlock([&] { ++clicks; });
    window->show();

    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(image, &enter);  // no hover name: picture kept
    // Setting the enable and disable names loaded nothing, and entering while no hover name is set
    // loads nothing either.
    EXPECT_TRUE(loaded.isEmpty());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // A left-button release counts as a click and runs the block once.
    QCoreApplication::sendEvent(image, &release);
    EXPECT_EQ(clicks, 1);

    image->setHoverImageName("hover");
    // Disabling shows the disabled picture, and a hover while disabled leaves that picture in
    // place.
    image->setEnabled(false);
    EXPECT_EQ(image->shownImageName(), "off");
    QCoreApplication::sendEvent(image, &enter);
    EXPECT_EQ(image->shownImageName(), "off");
    image->setEnabled(true);
    EXPECT_EQ(image->shownImageName(), "on");
    QCoreApplication::sendEvent(image, &enter);
    EXPECT_EQ(image->shownImageName(), "hover");
    // The loader ran once for each change of the shown picture, in the order the changes happened.
    EXPECT_EQ(loaded, (QStringList{"off", "on", "hover"}));
}

TEST_F(ImageControlsWidgetTest, DropsOnImages) {
    auto* image = new ClickableImage(window.get());
    QStringList dropped;
    image->SetOnDraggFilesBlock([&](const QStringList& paths) { dropped = paths; });
    auto* target = new DropImage(window.get());
    window->show();

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.wav")});
    // Qt delivers a drop only to the widget that took the last drag entering.
    for (QWidget* widget : {static_cast<QWidget*>(target), static_cast<QWidget*>(image)}) {
        QDragEnterEvent copyOnly(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &copyOnly);
        EXPECT_FALSE(copyOnly.isAccepted());
        QDragEnterEvent link(QPoint(1, 1), Qt::LinkAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &link);
        EXPECT_TRUE(link.isAccepted());
    }
    // The drop goes to `image`, the widget that accepted the last entering drag, and hands over
    // the local file path.
    QDropEvent fileDrop(QPointF(1, 1), Qt::LinkAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(image, &fileDrop);
    EXPECT_EQ(dropped, QStringList{"/tmp/a.wav"});
    dropped.clear();
    QMimeData text;
    text.setText("words");
    // A drop holding only text carries no file URLs, so it is refused and the drop block is not
    // called.
    QDropEvent textDrop(QPointF(1, 1), Qt::LinkAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(image, &textDrop);
    EXPECT_FALSE(textDrop.isAccepted());
    EXPECT_TRUE(dropped.isEmpty());
}

TEST_F(ImageControlsWidgetTest, ButtonsDrawTheirColours) {
    auto* blue = new OverBlueButton(window.get());
    blue->setText("Go");
    blue->setGeometry(0, 0, 80, 30);
    auto* colored = new NoxaColoredButton(window.get());
    colored->setGeometry(0, 40, 80, 30);
    colored->setBackgroundColor(Qt::red);
    colored->setBorderColor(Qt::black);
    auto* check = new YelmCheckButton(window.get());
    check->setGeometry(0, 80, 80, 30);
    auto* picture = new NoxaImageView(window.get());
    picture->setGeometry(100, 0, 40, 40);
    QPixmap pixels(40, 40);
    pixels.fill(Qt::blue);
    picture->setPixmap(pixels);
    picture->setLayerTransform(QTransform().rotate(45));
    window->show();

    // The pixel at (2,2) of an idle, enabled button shows the enabled, not-hovered colour.
    EXPECT_EQ(blue->grab().toImage().pixelColor(2, 2), QColor(0x00, 0x9F, 0xE0));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(blue, &enter);
    EXPECT_EQ(blue->background(), QColor(0xC0, 0xC0, 0xC0));
    blue->setEnabled(false);
    // Disabled, the same enter gives the light blue that overBlueBackground(false, true) returns.
    QCoreApplication::sendEvent(blue, &enter);
    EXPECT_EQ(blue->background(), QColor(0xA6, 0xDD, 0xF4));

    // A valid border colour gives a one-pixel border; an invalid QColor removes the border.
    EXPECT_EQ(colored->borderWidth(), 1);
    colored->setBorderColor(QColor());
    EXPECT_EQ(colored->borderWidth(), 0);
    // The middle of the button is painted in its background colour.
    EXPECT_EQ(colored->grab().toImage().pixelColor(40, 15), QColor(Qt::red));

    check->setChecked(true);
    // The click leaves the checked state as it was set, and QPushButton's own checked flag stays
    // off, so this button keeps its state apart from the base class.
    check->click();
    EXPECT_TRUE(check->isChecked());
    EXPECT_FALSE(check->QPushButton::isChecked());
    // Turned around its centre, the picture still covers the middle.
    EXPECT_EQ(picture->grab().toImage().pixelColor(20, 20), QColor(Qt::blue));
}

}  // namespace
