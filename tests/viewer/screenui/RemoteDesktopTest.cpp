/*
 * Checks how a RemoteDesktop view turns mouse and wheel events into orders, draws frames and the
 * remote cursor, scales and centres the picture, and saves screenshots. RecordingDelegate collects
 * every order the view sends. quadrants() builds frames whose four colours make scaling and
 * repaint results easy to read back from grabbed pixels. Most tests start from showFullHd(), which
 * fits a 1920 × 1080 remote screen into the 960 × 540 view at half size. ScreenshotTest points the
 * pictures folder at a private temporary directory, drives the save panel and the confirmation
 * alert, and then checks the written files and the model's counters.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/qt/QtMainQueue.h"
#include "support/QtApplication.h"
#include "viewer/screenui/RemoteDesktop.h"

namespace {

namespace fs = std::filesystem;
using viewer::MouseOrder;
using viewer::RemoteDesktop;
using viewer::ScreenFrame;

using farlink::test::pumpUntil;

class RecordingDelegate : public RemoteDesktop::Delegate {
public:
    void SendMouseOrder(uint32_t order, double x, double y, uint32_t data) override {
        // Stored as {order, data, x, y}, the same field order as the expected MouseOrder values in
        // the tests.
        orders.push_back({order, data, x, y});
    }
    std::vector<MouseOrder> orders;
};

// A frame whose four quadrants are red, green, blue and white, with every
// alpha byte 0 as in a fresh frame buffer.
std::shared_ptr<const ScreenFrame> quadrants(uint32_t width, uint32_t height) {
    auto frame = std::make_shared<ScreenFrame>();
    frame->width = width;
    frame->height = height;
    frame->pixels.resize(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = frame->pixels.data() + (size_t(y) * width + x) * 4;
            // Index 0 to 3 means top-left, top-right, bottom-left, bottom-right. For example,
            // pixel (1500, 900) of a 1920 × 1080 frame gets 2 + 1 = 3, which is white.
            const int quadrant = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
            const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
            p[0] = colours[quadrant][0];
            p[1] = colours[quadrant][1];
            p[2] = colours[quadrant][2];
            // Alpha stays 0, so tests that compare shown colours also prove that the zero alpha
            // does not hide the picture.
            p[3] = 0;
        }
    }
    return frame;
}

class RemoteDesktopTest : public testing::Test {
protected:
    void SetUp() override {
        farlink::test::qtApplication();
        platform::MainQueue::install(std::make_shared<platform::QtMainQueue>(&farlink::test::qtApplication()));
        view = std::make_unique<RemoteDesktop>(&delegate);
        view->resize(960, 540);
        view->show();
        // Waits for the window to be shown, so later geometry and grabs come from a laid-out
        // widget.
        ASSERT_TRUE(pumpUntil([&] { return view->isVisible(); }));
    }
    void TearDown() override {
        view.reset();
        // Windows closed by the test go once their deferred deletions run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::MainQueue::install(nullptr);
    }

    // A 1920 × 1080 remote screen, fitted into the 960 × 540 view.
    void showFullHd() {
        view->resetImage(1920, 1080, 1920, 1080, false);
        view->adjustSize();
        // It is the picture widget, not the scroll view, that takes the fitted size of the remote
        // screen.
        ASSERT_EQ(view->rdImage()->size(), QSize(960, 540));
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        // The global position comes from the picture widget, so local and global coordinates
        // agree.
        QMouseEvent event(type, at, view->rdImage()->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view->rdImage(), &event);
    }
    void wheel(int angle) {
        // Only the vertical angle delta is set; the pixel delta stays empty.
        QWheelEvent event(QPointF(10, 10), view->rdImage()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, angle),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->rdImage(), &event);
    }

    RecordingDelegate delegate;
    std::unique_ptr<RemoteDesktop> view;
};

TEST_F(RemoteDesktopTest, AClickAtTheCentreSendsTheMiddleOfTheRemoteScreen) {
    showFullHd();
    // Half scale in both directions: 1920 becomes 960 and 1080 becomes 540.
    EXPECT_FLOAT_EQ(view->getScaledWidth(), 960);
    EXPECT_FLOAT_EQ(view->getScaledHeight(), 540);

    // The pointer's tip lies one point left of and two above where the
    // event says: (481, 272) is the picture's centre, (1, 2) its corner,
    // and (0, 0) falls outside it.
    mouse(QEvent::MouseButtonPress, {481, 272}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {481, 272}, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {481, 272}, Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, {1, 2}, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseMove, {1, 2}, Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseMove, {0, 0}, Qt::NoButton, Qt::NoButton);
    // The wheel's angle reaches the order's data field scaled down: -240 becomes -64 here, and 120
    // becomes 32 in ViewOnlySendsNothing.
    wheel(-240);
    // Seven events give six orders; the move to (0, 0) lies outside the picture and sends none.
    const std::vector<MouseOrder> expected{
        {0x8003, 0, 32767, 32767},  // left down, absolute, move
        {0x8001, 0, 32767, 32767},  // dragged
        {0x8005, 0, 32767, 32767},  // left up
        {0x8009, 0, 0, 0},          // right down
        {0x8001, 0, 0, 0},          // moved
        {0x0800, uint32_t(-64), 0, 0},
    };
    EXPECT_EQ(delegate.orders, expected);
}

TEST_F(RemoteDesktopTest, ViewOnlySendsNothing) {
    showFullHd();
    // ViewOnly() toggles: the first call turns view-only on, and the second turns it off and
    // brings back the arrow cursor.
    view->ViewOnly();
    ASSERT_TRUE(view->viewOnly());
    EXPECT_EQ(view->rdImage()->cursor().shape(), Qt::ForbiddenCursor);

    mouse(QEvent::MouseButtonPress, {480, 270}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {480, 270}, Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
    wheel(120);
    EXPECT_TRUE(delegate.orders.empty());

    view->ViewOnly();
    EXPECT_EQ(view->rdImage()->cursor().shape(), Qt::ArrowCursor);
    wheel(120);
    // After leaving view-only, the wheel is forwarded again.
    EXPECT_EQ(delegate.orders, (std::vector<MouseOrder>{{0x0800, 32, 0, 0}}));
}

TEST_F(RemoteDesktopTest, ADrawnFrameIsWhatTheViewShows) {
    view->resize(64, 32);
    // At 64 × 32 the picture is shown at full scale, so each grabbed pixel must match the frame's
    // pixel one to one.
    view->resetImage(64, 32, 64, 32, false);
    view->adjustSize();
    ASSERT_EQ(view->rdImage()->size(), QSize(64, 32));
    EXPECT_EQ(view->getScaledWidth(), 64);

    const auto frame = quadrants(64, 32);
    view->DrawOnSublayer(frame);
    // In RGBX, pixel() always reports full alpha, so the comparison is on colour only; a frame
    // drawn as transparent would show the background colour instead.
    const QImage shown = view->rdImage()->grab().toImage().convertToFormat(QImage::Format_RGBX8888);
    ASSERT_EQ(shown.size(), QSize(64, 32));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = frame->pixels.data() + (size_t(y) * 64 + x) * 4;
            ASSERT_EQ(shown.pixel(x, y), qRgb(p[0], p[1], p[2])) << x << ", " << y;
        }
    }
}

TEST_F(RemoteDesktopTest, AScaledFrameKeepsItsPicture) {
    showFullHd();
    view->DrawOnSublayer(quadrants(1920, 1080));
    const QImage shown = view->rdImage()->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(960, 540));
    // Each sample sits at the centre of one quarter of the 960 × 540 picture, far from the
    // quadrant borders.
    EXPECT_EQ(shown.pixel(240, 135), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(720, 135), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(240, 405), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(720, 405), qRgb(255, 255, 255));
}

// Records the regions a widget is asked to repaint.
class PaintRegions : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        // Returns false so the paint still reaches the widget; only its region is recorded.
        if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    std::vector<QRegion> regions;
};

TEST_F(RemoteDesktopTest, AFrameRepaintsOnlyWhereItChangedAndShowsTheChange) {
    showFullHd();
    view->DrawOnSublayer(quadrants(1920, 1080));
    // The first frame must be shown and its paints flushed before the filter goes in, or its full
    // repaint would be counted against the partial one.
    ASSERT_TRUE(pumpUntil([&] { return !view->currentImage().isNull(); }));
    QCoreApplication::processEvents();

    // The next frame: black in a 200x100 rectangle at (100, 50).
    auto next = std::make_shared<ScreenFrame>(*quadrants(1920, 1080));
    // Each of rows 50 to 149 gets 200 zeroed pixels starting at column 100, matching the changed
    // rectangle listed next.
    for (uint32_t y = 50; y < 150; ++y) std::memset(next->pixels.data() + (size_t(y) * 1920 + 100) * 4, 0, 200 * 4);
    next->changed = {{100, 50, 200, 100}};
    PaintRegions paints;
    view->rdImage()->installEventFilter(&paints);
    view->DrawOnSublayer(next);
    ASSERT_TRUE(pumpUntil([&] { return !paints.regions.empty(); }));
    view->rdImage()->removeEventFilter(&paints);
    // Half size on screen, with the smoothing margin.
    const QRect expected = QRect(50, 25, 100, 50).adjusted(-2, -2, 2, 2);
    // Each painted region's bounding box must fit inside the expected rectangle; painting less is
    // allowed, painting more is not.
    for (const QRegion& region : paints.regions) EXPECT_TRUE(expected.contains(region.boundingRect())) << "repainted more";

    const QImage shown = view->rdImage()->grab().toImage();
    // Screen point (100, 50) maps to remote (200, 100), inside the black rectangle that spans
    // columns 100 to 299 and rows 50 to 149.
    EXPECT_EQ(shown.pixel(100, 50), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(240, 135), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(720, 405), qRgb(255, 255, 255));
}

TEST_F(RemoteDesktopTest, TheRemoteCursorIsDrawnAtItsHotspot) {
    showFullHd();
    // A 48-pixel-wide cursor, bottom row first: its rows are 192 bytes.
    const int width = 48, height = 2;
    noxa::Bytes pixels(width * height * 4, 0);
    for (int i = 0; i < width; ++i) {
        pixels[i * 4 + 0] = 255;  // bottom row red
        pixels[i * 4 + 3] = 255;
        pixels[(width + i) * 4 + 1] = 255;  // top row green
        pixels[(width + i) * 4 + 3] = 255;
    }
    // The hot spot is (4, 6). At half scale the remote point (100, 200) lands at (50, 100), and
    // subtracting the hot spot gives the cursor's top-left corner (46, 94).
    view->HandleMouseImage(pixels, width, height, 4, 6);
    view->remoteMouseMovedToPosition(100, 200);
    EXPECT_EQ(view->cursorGeometry(), QRect(46, 94, 16, 16));

    // Too few pixels for the size claimed: the picture is refused.
    view->HandleMouseImage(noxa::ByteView(pixels).first(pixels.size() - 4), width, height, 0, 0);
    view->remoteMouseMovedToPosition(100, 200);
    // The refused image changes neither the picture nor the hot spot: the geometry still reflects
    // (4, 6), not the (0, 0) passed with it.
    EXPECT_EQ(view->cursorGeometry(), QRect(46, 94, 16, 16));

    view->handleShowRemoteCursor(false);
    EXPECT_FALSE(view->cursorVisible());
    view->handleShowRemoteCursor(true);
    EXPECT_TRUE(view->cursorVisible());
}

TEST_F(RemoteDesktopTest, FitToWindowOffShowsThePictureAtItsSizeWithScrollBars) {
    showFullHd();
    // Unfitted, the picture takes the remote size and the view scrolls; the size scroller starts
    // with it and can be paused.
    view->setFitToWindow(false);
    view->adjustSize();
    EXPECT_EQ(view->rdImage()->size(), QSize(1920, 1080));
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(view->isSizeScrollerRunning());
    view->PauseSizeScroller();
    EXPECT_FALSE(view->isSizeScrollerRunning());

    view->setFitToWindow(true);
    view->adjustSize();
    EXPECT_EQ(view->rdImage()->size(), QSize(960, 540));
    // When fitted there is nothing to scroll, so the scroller stays stopped and ResumeSizeScroller
    // does not start it.
    EXPECT_FALSE(view->isSizeScrollerRunning());
    view->ResumeSizeScroller();
    EXPECT_FALSE(view->isSizeScrollerRunning());
}

TEST_F(RemoteDesktopTest, AFittedOrSmallerPictureSitsInTheMiddleOfTheView) {
    struct Case {
        QSize viewSize;
        QSize remote;
        bool fit;
    };
    // Wider than the picture, taller than it, and a small picture unfitted.
    for (const Case& c : {Case{{1200, 540}, {1920, 1080}, true}, Case{{960, 800}, {1920, 1080}, true},
                          Case{{960, 540}, {640, 360}, false}}) {
        view->resize(c.viewSize);
        view->setFitToWindow(c.fit);
        view->resetImage(c.remote.width(), c.remote.height(), c.remote.width(), c.remote.height(), false);
        view->adjustSize();
        // Runs pending posted events so the picture's geometry is read after them.
        QCoreApplication::sendPostedEvents();
        const QRect image = view->rdImage()->geometry();
        const QPoint middle = view->viewport()->rect().center();
        // A tolerance of one pixel allows for the rounding in QRect's centre on even sizes.
        EXPECT_LE(std::abs(image.center().x() - middle.x()), 1) << c.viewSize.width() << "x" << c.viewSize.height();
        EXPECT_LE(std::abs(image.center().y() - middle.y()), 1) << c.viewSize.width() << "x" << c.viewSize.height();
        // The picture keeps its shape.
        EXPECT_NEAR(double(image.width()) / image.height(), double(c.remote.width()) / c.remote.height(), 0.01);
    }
}

class ScreenshotTest : public RemoteDesktopTest {
protected:
    void SetUp() override {
        // The process id keeps test processes that run in parallel out of each other's folder;
        // remove_all clears anything left from an earlier run.
        folder = fs::temp_directory_path() / ("h23-screenshots-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        const char* before = std::getenv("XDG_PICTURES_DIR");
        if (before) saved = before;
        hadPictures = before != nullptr;
        ::setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
        RemoteDesktopTest::SetUp();
    }
    void TearDown() override {
        RemoteDesktopTest::TearDown();
        // Restores exactly the earlier state: the old value if there was one, otherwise no
        // variable at all.
        if (hadPictures) {
            ::setenv("XDG_PICTURES_DIR", saved.c_str(), 1);
        } else {
            ::unsetenv("XDG_PICTURES_DIR");
        }
        fs::remove_all(folder);
    }

    // Opens the save panel and answers the name it proposes.
    QString openPanel() {
        view->takeScreenshot();
        QFileDialog* panel = view->savePanel();
        // An empty name is returned when no panel appears, so the caller's comparison fails
        // instead of using a null panel.
        if (panel == nullptr || !pumpUntil([&] { return panel->isVisible(); })) return {};
        // Only the file name of the first selected path is returned, not its folder.
        return QString::fromStdString(fs::path(panel->selectedFiles().value(0).toStdString()).filename().string());
    }
    QString dismissAlert() {
        QMessageBox* alert = nullptr;
        pumpUntil([&] {
            // Any visible message box under the view's window counts; the last one found wins.
            for (auto* box : view->window()->findChildren<QMessageBox*>()) {
                if (box->isVisible()) alert = box;
            }
            return alert != nullptr;
        });
        if (alert == nullptr) return {};
        const QString text = alert->informativeText();
        // done(0) closes the box, and the wait lets it hide before the next step.
        alert->done(0);
        pumpUntil([&] { return !alert->isVisible(); });
        return text;
    }

    fs::path folder;
    std::string saved;
    bool hadPictures = false;
};

TEST_F(ScreenshotTest, SavedScreenshotsAreNumberedAndACancelDoesNotCount) {
    showFullHd();
    view->DrawOnSublayer(quadrants(1920, 1080));

    // Each accepted save should move the proposed name on by one.
    for (const char* name : {"Picture_0000.jpeg", "Picture_0001.jpeg"}) {
        ASSERT_EQ(openPanel(), name);
        EXPECT_TRUE(fs::is_directory(folder / "Farlink"));
        static_cast<QDialog*>(view->savePanel())->accept();
        EXPECT_EQ(dismissAlert(), "take_screenshot_successfully");
    }
    QImageReader reader(QString::fromStdString((folder / "Farlink" / "Picture_0000.jpeg").string()));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage picture = reader.read();
    ASSERT_EQ(picture.size(), QSize(1920, 1080));
    // JPEG at quality 100: within a step or two of the frame's colours.
    const QRgb red = picture.pixel(480, 270), white = picture.pixel(1440, 810);
    EXPECT_TRUE(qRed(red) > 250 && qGreen(red) < 5 && qBlue(red) < 5) << std::hex << red;
    EXPECT_TRUE(qRed(white) > 250 && qGreen(white) > 250 && qBlue(white) > 250) << std::hex << white;

    ASSERT_EQ(openPanel(), "Picture_0002.jpeg");
    // Rejecting the panel writes nothing and leaves the next name at Picture_0002, so a cancel
    // does not use up a number.
    view->savePanel()->reject();
    ASSERT_TRUE(pumpUntil([&] { return view->savePanel() == nullptr; }));
    EXPECT_FALSE(fs::exists(folder / "Farlink" / "Picture_0002.jpeg"));
    EXPECT_EQ(view->model().screenshotName(), "Picture_0002.jpeg");
}

TEST_F(ScreenshotTest, AFailedWriteIsReportedAndDoesNotCount) {
    showFullHd();
    view->DrawOnSublayer(quadrants(1920, 1080));
    ASSERT_EQ(openPanel(), "Picture_0000.jpeg");
    // The chosen name is a folder: the file cannot be written there.
    fs::create_directories(folder / "Farlink" / "taken");
    view->savePanel()->selectFile(QString::fromStdString((folder / "Farlink" / "taken" / "sub" / "x.jpeg").string()));
    // The selected file's parent folders are removed before accept, so the write has no folder to
    // go into.
    fs::remove_all(folder / "Farlink" / "taken");
    static_cast<QDialog*>(view->savePanel())->accept();
    EXPECT_EQ(dismissAlert(), "take_screenshot_error");
    // The failed write leaves the screenshot count at 0.
    EXPECT_EQ(view->model().n_screenshot, 0u);
}

}  // namespace
