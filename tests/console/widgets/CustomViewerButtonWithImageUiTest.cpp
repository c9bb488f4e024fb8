/*
 * Drives image controls with real Qt events: a clickable image view that shows its hover image
 * while the pointer is over it and reports enter, click and exit to a delegate, and a viewer
 * button that changes its image name on press and release. It also checks a centred title rect, a
 * wrapping label helper and a button that keeps its title when its translation is blank.
 * ImageViewRecorder logs delegate calls in order so a test can compare the whole sequence.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QMouseEvent>

#include <string>
#include <vector>

#include "console/widgets/CustomViewerButtonWithImage.h"
#include "console/widgets/OverWhiteButton.h"
#include "console/widgets/ViewerOverButtonTabs.h"
#include "support/QtApplication.h"

namespace {

using namespace console;

// Each delegate call appends its name, so the test checks both which calls came and their order.
struct ImageViewRecorder : NSIMageClickableViewDelegate {
    std::vector<std::string> calls;
    void NSImageClick(NSIMageClickableView&) override { calls.push_back("click"); }
    void mouseEntered(NSIMageClickableView&) override { calls.push_back("entered"); }
    void mouseExited(NSIMageClickableView&) override { calls.push_back("exited"); }
};

// A small solid image, so two images compare equal exactly when their colour and size match.
QImage imageViewFilled(QColor color) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Sends an enter at (1, 1) and, if asked, a left press there; no release follows, so the click the
// recorder expects comes from the press alone.
void imageViewEvents(QWidget& view, bool press) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&view, &enter);
    if (press) {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &down);
    }
}

TEST(ImageControlsUiTest, ClickableImageSwapsImagesAndTellsItsDelegate) {
    farlink::test::qtApplication();
    NSIMageClickableView view;
    const QImage original = imageViewFilled(Qt::red);
    const QImage hover = imageViewFilled(Qt::blue);
    view.setOriginalImage(original);
    view.setHoverImage(hover);
    ImageViewRecorder recorder;
    view.setDelegate(&recorder);
    imageViewEvents(view, true);
    EXPECT_EQ(view.shownImage(), hover);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.shownImage(), original);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"entered", "click", "exited"}));

    // Without a hover image the shown image stays the original, and without a delegate the events
    // must still go through.
    NSIMageClickableView plain;  // no hover image, no delegate
    plain.setOriginalImage(original);
    imageViewEvents(plain, true);
    EXPECT_EQ(plain.shownImage(), original);
}

TEST(ImageControlsUiTest, ViewerButtonSwapsHoverAndClickedImages) {
    farlink::test::qtApplication();
    CustomViewerButtonWithImage button;
    std::vector<QString> asked;
    // Records every name the button asks an icon for; the empty icon is enough since only the
    // names are checked.
    button.imageForName = [&](const QString& name) {
        asked.push_back(name);
        return QIcon();
    };
    button.setImageName("chat_hover");
    // The button is held down and its signals emitted directly, with no mouse events.
    button.setDown(true);
    emit button.pressed();
    EXPECT_EQ(button.imageName(), "chat_clicked");
    emit button.released();
    EXPECT_EQ(button.imageName(), "chat_hover");
    // Each name change asks for its icon once, in the order hover, clicked, hover.
    EXPECT_EQ(asked, (std::vector<QString>{"chat_hover", "chat_clicked", "chat_hover"}));
}

TEST(ImageControlsUiTest, TitleHelpersAndCentredTitle) {
    farlink::test::qtApplication();
    // The title is centred: a 10-high title in a 30-high button starts at 10.
    EXPECT_EQ(console::CentralVerticalAlignmentButton::titleRect(QRect(0, 0, 80, 30), 10), QRect(0, 10, 80, 10));

    // With empty text the fallback is shown, in the palette's disabled text colour.
    auto* shown = console::autolayoutWrappingLabelWithText("", QString("Unknown"));
    EXPECT_EQ(shown->text(), "Unknown");
    EXPECT_EQ(shown->palette().color(QPalette::WindowText),
              shown->palette().color(QPalette::Disabled, QPalette::WindowText));
    delete shown;
    auto* plain = console::autolayoutWrappingLabelWithText("Office");
    EXPECT_EQ(plain->text(), "Office");
    EXPECT_TRUE(plain->wordWrap());
    delete plain;

    console::OverWhiteButton button("Connect");
    // A blank translation is ignored and the title stays.
    button.setTranslation("  ");
    EXPECT_EQ(button.text(), "Connect");
    button.setTranslation("Verbinden");
    EXPECT_EQ(button.text(), "Verbinden");
}

}  // namespace
