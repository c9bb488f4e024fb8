/*
 * Tests NoxaButton's per-state lookups, its preset look, mouse handling and file drops, using a
 * fixture with two overlapping buttons. Looks are keyed by state flags such as normal, hovered,
 * selected and disabled, and a state with nothing set falls back to another value rather than
 * coming back empty. A press moves the button to selected and a release back to normal, and each
 * is reported to a delegate. A disabled button lets the mouse reach the button beneath it.
 */
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <memory>

#include "WidgetTestWindow.h"
#include "support/QtApplication.h"
#include "viewer/widgets/NoxaButton.h"

namespace {

using namespace viewer;

// Counts delegate calls, so a test can see exactly one down per press and one up per release.
class CountingDelegate : public NoxaButtonDelegate {
public:
    void didNoxaButtonMouseDown(NoxaButton&) override { ++downs; }
    void didNoxaButtonMouseUp(NoxaButton&) override { ++ups; }
    int downs = 0;
    int ups = 0;
};

// `behind` is created first with the same frame, so `button` lies on top of it; childAt at a
// shared point tells which of the two takes the mouse.
class NoxaButtonTest : public farlink::test::WidgetWindowTest {
protected:
    void SetUp() override {
        WidgetWindowTest::SetUp();
        behind = new NoxaButton(window.get());
        behind->setGeometry(0, 0, 100, 40);
        button = new NoxaButton(window.get());
        button->setGeometry(0, 0, 100, 40);
        window->show();
    }

    NoxaButton* behind = nullptr;
    NoxaButton* button = nullptr;
};

TEST_F(NoxaButtonTest, LookupFallbacks) {
    button->setTitleColor(Qt::red, kButtonStateNormal);
    // Other states draw in the system text colour.
    EXPECT_EQ(button->colorForState(kButtonStateNormal), QColor(Qt::red));
    EXPECT_EQ(button->colorForState(kButtonStateHovered), button->palette().color(QPalette::ButtonText));
    // No background colour is set for hovered, so none is reported rather than a default.
    EXPECT_FALSE(button->backgroundColorForState(kButtonStateHovered).has_value());

    // Only a normal image: other states show it tinted with their title colour.
    QImage white(8, 8, QImage::Format_ARGB32);
    white.fill(Qt::white);
    button->setImage(white, kButtonStateNormal);
    button->setTitleColor(Qt::blue, kButtonStateHovered);
    // Hovered has no image of its own, so it gets the normal white image tinted blue with its
    // title colour; the normal state keeps the white untinted.
    EXPECT_EQ(button->imageForState(kButtonStateHovered).pixelColor(4, 4), QColor(Qt::blue));
    EXPECT_EQ(button->imageForState(kButtonStateNormal).pixelColor(4, 4), QColor(Qt::white));

    // Titles fall back to the normal-state title, then the plain title.
    button->setText("plain");
    EXPECT_EQ(button->titleForState(kButtonStateHovered), "plain");
    // One call sets several states at once by or-ing the flags; selected, which is not among them,
    // then falls back to the normal title.
    button->setTitle("normal", kButtonStateNormal | kButtonStateHovered);
    EXPECT_EQ(button->titleForState(kButtonStateSelected), "normal");
    // A rich title gives its plain text as the state's title; a new title
    // colour drops it.
    button->setAttributedTitle("<b>bold</b>", kButtonStateSelected);
    EXPECT_EQ(button->titleForState(kButtonStateSelected), "bold");
    ASSERT_TRUE(button->attributedTitleForState(kButtonStateSelected).has_value());
    button->setTitleColor(Qt::green, kButtonStateSelected);
    EXPECT_FALSE(button->attributedTitleForState(kButtonStateSelected).has_value());
}

TEST_F(NoxaButtonTest, PresetLooksDrawAndADisabledButtonLetsTheMouseThrough) {
    int clicks = 0;
    button->addTarget([&] { ++clicks; });
    // applyTextBasedSettings turns the background layer on and sets the font size to kTabFontSize.
    button->applyTextBasedSettings();
    EXPECT_TRUE(button->backgroundLayerEnabled());
    EXPECT_EQ(button->font().pointSizeF(), kTabFontSize);
    button->setTitle("Send");
    EXPECT_FALSE(button->grab().isNull());

    EXPECT_EQ(window->childAt(10, 10), button);
    button->setDisabled(true);
    EXPECT_EQ(button->buttonState(), kButtonStateDisabled);
    // Disabled, the button no longer takes the mouse, so the point falls through to `behind`;
    // enabling it restores both the state and the hit testing.
    EXPECT_EQ(window->childAt(10, 10), behind);
    button->setEnabled(true);
    EXPECT_EQ(button->buttonState(), kButtonStateNormal);
    EXPECT_EQ(window->childAt(10, 10), button);
    button->click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(NoxaButtonTest, OnlyFileDropsReachTheFileHandler) {
    QStringList dropped;
    // Only the file-URL type is registered, and its handler receives local paths.
    button->registerDraggedType("text/uri-list", [&](const QStringList& paths) { dropped = paths; });

    QMimeData text;
    text.setText("hello");
    QDragEnterEvent textEnter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/report.txt")});
    QDragEnterEvent linkOnly(QPoint(5, 5), Qt::LinkAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &linkOnly);
    // Files offered for linking only are refused; the button takes a drag only when a copy is
    // offered.
    EXPECT_FALSE(linkOnly.isAccepted());
    QDragEnterEvent copy(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &copy);
    EXPECT_TRUE(copy.isAccepted());

    QDropEvent fileDrop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &fileDrop);
    EXPECT_TRUE(fileDrop.isAccepted());
    EXPECT_EQ(dropped, QStringList{"/tmp/report.txt"});
    dropped.clear();
    QDropEvent textDrop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &textDrop);
    // A text drop has no registered type, so it is refused and the file handler is not called.
    EXPECT_FALSE(textDrop.isAccepted());
    EXPECT_TRUE(dropped.isEmpty());
}

TEST_F(NoxaButtonTest, PressTellsTheDelegateAndReleaseReturnsToNormal) {
    CountingDelegate delegate;
    button->setDelegate(&delegate);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    EXPECT_EQ(button->buttonState(), kButtonStateSelected);
    EXPECT_EQ(delegate.downs, 1);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(button, &release);
    EXPECT_EQ(button->buttonState(), kButtonStateNormal);
    EXPECT_EQ(delegate.ups, 1);
    // Clears the delegate before the local one is destroyed, since the button lives on in the
    // fixture's window after the test body ends.
    button->setDelegate(nullptr);
}

}  // namespace
