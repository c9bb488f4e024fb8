/*
 * Tests RemoteDesktopModel's viewer-side arithmetic. It covers fitting the remote picture into a
 * view, turning view points and buttons into mouse order records, wheel records, mapping onto a
 * virtual desktop, placing the cursor box, flipping cursor rows, auto-scrolling near the edges and
 * naming screenshots. Most tests loop over a table of cases under SCOPED_TRACE, so a failure names
 * its case. Mouse and cursor calls give nothing until resetImage has set a picture size, so those
 * tests build their model through modelOf.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "viewer/screen/RemoteDesktopModel.h"

namespace {

using viewer::CursorFrame;
using viewer::DesktopMapping;
using viewer::MouseButton;
using viewer::MouseEventKind;
using viewer::MouseOrder;
using viewer::RemoteDesktopModel;

// Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros can only be used in
// functions returning void. A refused size is reported, but the model is still returned.
RemoteDesktopModel modelOf(int32_t width, int32_t height, uint32_t screenWidth, uint32_t screenHeight) {
    RemoteDesktopModel model;
    EXPECT_TRUE(model.resetImage(width, height, screenWidth, screenHeight));
    return model;
}

// The factor is the smaller of the two view-to-picture ratios: 960/1920 = 0.5 against 800/1080 ≈
// 0.74 gives 0.5 and 960 × 540. For 800 × 600 in 1600 × 1000 the ratios are 2 and 1.667, so the
// picture grows to 1000 high. For 500 × 2000 in 1000 × 1000 the ratios are 2 and 0.5, giving 250 ×
// 1000. An exact fit is expected to report factor 0.
TEST(RemoteDesktopModel, FitScalesByTheSmallerRatioAndKeepsAnEqualSize) {
    struct Case {
        double viewWidth, viewHeight;
        int32_t width, height;
        float factor, fittedWidth, fittedHeight;
    };
    const Case cases[] = {
        {960, 800, 1920, 1080, 0.5f, 960, 540},
        {1920, 1080, 1920, 1080, 0.0f, 1920, 1080},  // already fits: factor 0
        {1600, 1000, 800, 600, 1000.0f / 600, 800 * 1000.0f / 600, 1000},  // grows
        {1000, 1000, 500, 2000, 0.5f, 250, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.viewWidth << "x" << c.viewHeight);
        // The screen size of 1 × 1 plays no part in the expected values, which depend only on the
        // picture and the view.
        RemoteDesktopModel model = modelOf(c.width, c.height, 1, 1);
        model.fit(c.viewWidth, c.viewHeight);
        EXPECT_FLOAT_EQ(model.scaleFactor, c.factor);
        EXPECT_FLOAT_EQ(model.resizedWidth, c.fittedWidth);
        EXPECT_FLOAT_EQ(model.resizedHeight, c.fittedHeight);
        // In every case fit is expected to leave scale at zero.
        EXPECT_EQ(model.scale, 0.0f);
    }
}

// Either side being zero is refused. Width, height and screenWidth keep what modelOf set.
TEST(RemoteDesktopModel, AZeroImageSizeIsRefusedAndTheOldSizeKept) {
    RemoteDesktopModel model = modelOf(800, 600, 1600, 1200);
    EXPECT_FALSE(model.resetImage(0, 600, 1, 1));
    EXPECT_FALSE(model.resetImage(800, 0, 1, 1));
    EXPECT_EQ(model.width, 800);
    EXPECT_EQ(model.height, 600);
    EXPECT_EQ(model.screenWidth, 1600u);
}

// Left gives 0x0002 down and 0x0004 up. With Option held, Left becomes the right-button orders
// 0x0008 and 0x0010, and Right gives those orders with or without Option. Other gives 0x0020 and
// 0x0040. Dragged gives 0x0001 for any button, and Moved gives 0x8001.
TEST(RemoteDesktopModel, ButtonOrdersFollowTheButtonAndOption) {
    struct Case {
        MouseEventKind kind;
        MouseButton button;
        bool option;
        uint32_t order;
    };
    const Case cases[] = {
        {MouseEventKind::Down, MouseButton::Left, false, 0x0002},
        {MouseEventKind::Up, MouseButton::Left, false, 0x0004},
        {MouseEventKind::Down, MouseButton::Left, true, 0x0008},  // Option-click is a right click
        {MouseEventKind::Up, MouseButton::Left, true, 0x0010},
        {MouseEventKind::Down, MouseButton::Right, false, 0x0008},
        {MouseEventKind::Up, MouseButton::Right, true, 0x0010},
        {MouseEventKind::Down, MouseButton::Other, false, 0x0020},
        {MouseEventKind::Up, MouseButton::Other, false, 0x0040},
        {MouseEventKind::Dragged, MouseButton::Right, false, 0x0001},
        {MouseEventKind::Moved, MouseButton::Left, false, 0x8001},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(viewer::mouseActionOrder(c.kind, c.button, c.option), c.order)
            << int(c.kind) << " " << int(c.button) << " " << c.option;
    }
}

// Coordinates scale to 0..65535 and are truncated. The centre gives 0.5 × 65535 = 32767, and
// 959.5/960 × 65535 ≈ 65500.9 gives 65500. The order gains 0x8001, so 0x0002 becomes 0x8003 and
// 0x0004 becomes 0x8005. A point at or beyond the view's width or height, or a negative one, gives
// no record.
TEST(RemoteDesktopModel, PointsInTheViewBecomeRemoteCoordinates) {
    // A 1920 × 1080 picture fitted into 960 × 540.
    const RemoteDesktopModel model = modelOf(1920, 1080, 1920, 1080);
    struct Case {
        uint32_t order;
        double x, y;
        std::optional<MouseOrder> record;
    };
    const Case cases[] = {
        {0x0002, 480, 270, MouseOrder{0x8003, 0, 32767, 32767}},  // the centre
        {0x8001, 0, 0, MouseOrder{0x8001, 0, 0, 0}},
        {0x0004, 959.5, 539.5, MouseOrder{0x8005, 0, 65500, 65474}},  // the last pixel
        {0x0002, 960, 0, std::nullopt},                               // just outside
        {0x0002, 0, 540, std::nullopt},
        {0x0002, -0.5, 10, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // The empty mapping leaves virtual-desktop mapping off, so the coordinates are relative to
        // the shown screen only.
        EXPECT_EQ(model.mouseActionReceived(c.order, c.x, c.y, 960, 540, {}), c.record);
    }
}

// The tip moves 1 left and 2 up, or 4 up in full screen: 100,200 becomes 99,198 or 99,196. 481,272
// becomes 480,270, the centre point used in the previous test.
TEST(RemoteDesktopModel, ThePointerTipMovesLeftAndUp) {
    struct Case {
        double x, y;
        bool fullscreen;
        RemoteDesktopModel::Point tip;
    };
    const Case cases[] = {
        {100, 200, false, {99, 198}},
        {100, 200, true, {99, 196}},
        {0.5, 1.5, false, {-0.5, -0.5}},  // the top-left corner falls outside the picture
        {481, 272, false, {480, 270}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << (c.fullscreen ? " full screen" : ""));
        EXPECT_EQ(RemoteDesktopModel::correctedPointer(c.x, c.y, c.fullscreen), c.tip);
    }
    // A click on the top-left pixel, once corrected, lies outside the picture
    // and is dropped; a click at (1, 2) reaches the remote origin.
    const RemoteDesktopModel model = modelOf(1920, 1080, 1920, 1080);
    // Correcting (0,0) gives (-1,-2), which is negative and so dropped. Correcting (1,2) gives
    // (0,0), the origin, sent as 0x8003 with zero coordinates.
    const auto corner = RemoteDesktopModel::correctedPointer(0, 0, false);
    EXPECT_FALSE(model.mouseActionReceived(0x0002, corner.x, corner.y, 1920, 1080, {}));
    const auto inside = RemoteDesktopModel::correctedPointer(1, 2, false);
    EXPECT_EQ(model.mouseActionReceived(0x0002, inside.x, inside.y, 1920, 1080, {}), (MouseOrder{0x8003, 0, 0, 0}));
}

// viewOnly stops both mouse and wheel records. A model that never had resetImage stops mouse
// records even though viewOnly is false.
TEST(RemoteDesktopModel, ViewOnlyOrNoImageSendsNothing) {
    RemoteDesktopModel model = modelOf(1920, 1080, 1920, 1080);
    model.viewOnly = true;
    EXPECT_FALSE(model.mouseActionReceived(0x0002, 480, 270, 960, 540, {}));
    EXPECT_FALSE(model.mouseScrollActionReceived(16));

    const RemoteDesktopModel empty;
    EXPECT_FALSE(empty.mouseActionReceived(0x0002, 0, 0, 960, 540, {}));
}

// The wheel value is the delta × 32, truncated toward zero: 0.5 gives 16, -2.0 gives -64, and
// 0.99/32 gives 0.99, which becomes 0. The scroll record needs no picture size. It carries order
// 0x0800 and the signed value stored as its two's-complement uint32.
TEST(RemoteDesktopModel, WheelRecordsCarryTheDeltaTimes32) {
    EXPECT_EQ(RemoteDesktopModel::wheelData(0.5), 16);
    EXPECT_EQ(RemoteDesktopModel::wheelData(-2.0), -64);
    EXPECT_EQ(RemoteDesktopModel::wheelData(0.99 / 32), 0);
    const RemoteDesktopModel model;
    EXPECT_EQ(model.mouseScrollActionReceived(-64), (MouseOrder{0x0800, uint32_t(-64), 0, 0}));
}

// Mapping is on when the first DesktopMapping field is 0xFFFFFFFF, and the order then gains 0x4000
// (0x8001 becomes 0xC001). The right monitor's centre, 1920 + 960 = 2880 of 3840, gives 0.75 ×
// 65535 → 49151. On the left monitor, -960 lies 960 into a desktop starting at -1920, and 0.25 ×
// 65535 → 16383. With the flag at 0 the shown-screen coordinates are used. An empty desktop keeps
// 0xC001 but falls back to shown-screen coordinates.
TEST(RemoteDesktopModel, TheVirtualDesktopMapsThroughTheShownMonitor) {
    const RemoteDesktopModel model = modelOf(1920, 1080, 1920, 1080);
    struct Case {
        const char* name;
        DesktopMapping mapping;
        MouseOrder record;
    };
    const DesktopMapping::VirtualDesktop twoSideBySide{0, 0, 3840, 1080};
    const Case cases[] = {
        {"right monitor", {0xFFFFFFFF, DesktopMapping::Monitor{1920, 0, 1920, 1080}, twoSideBySide},
         {0xC001, 0, 49151, 32767}},
        {"left of the main monitor", {0xFFFFFFFF, DesktopMapping::Monitor{-1920, 0, 1920, 1080},
                                      DesktopMapping::VirtualDesktop{-1920, 0, 3840, 1080}},
         {0xC001, 0, 16383, 32767}},
        {"mapping off", {0, DesktopMapping::Monitor{1920, 0, 1920, 1080}, twoSideBySide},
         {0x8001, 0, 32767, 32767}},
        // No desktop size yet: nothing to divide by, so the shown screen.
        {"empty desktop", {0xFFFFFFFF, DesktopMapping::Monitor{1920, 0, 1920, 1080}, DesktopMapping::VirtualDesktop{}},
         {0xC001, 0, 32767, 32767}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model.mouseActionReceived(0x8001, 960, 540, 1920, 1080, c.mapping), c.record);
    }
}

// At half size the position halves (100,200 becomes 50,100), and the hotspot is then taken off
// unscaled: 46,94. The 32-point box halves to 16. 100.9 gives 50.45 - 4 = 46.45, which is
// truncated to 46. Negative positions from a monitor to the left carry through: -50 - 4 = -54. A
// model with no picture gives no frame.
TEST(RemoteDesktopModel, TheCursorBoxFollowsTheRemoteCursor) {
    RemoteDesktopModel model = modelOf(1920, 1080, 1920, 1080);
    model.mouseImageViewHotspotX = 4;
    model.mouseImageViewHotspotY = 6;
    // Half size: a 16-point box, the hotspot at half the position.
    EXPECT_EQ(model.cursorFrame(100, 200, 960, 540), (CursorFrame{46, 94, 16, 16}));
    EXPECT_EQ(model.cursorFrame(100.9, 200.9, 960, 540), (CursorFrame{46, 94, 16, 16}));
    // On a monitor left of the main one.
    EXPECT_EQ(model.cursorFrame(-100, 0, 960, 540), (CursorFrame{-54, -6, 16, 16}));
    EXPECT_EQ(model.cursorFrame(0, 0, 1920, 1080), (CursorFrame{-4, -6, 32, 32}));

    EXPECT_FALSE(RemoteDesktopModel{}.cursorFrame(1, 1, 960, 540));
}

// Rows are read at width × 4 bytes each and their order reversed. Any shortfall in bytes, a zero
// width, or sizes whose byte count is far beyond the buffer gives no result.
TEST(RemoteDesktopModel, CursorRowsAreReadAtTheirOwnWidthWithinThePixels) {
    // 48 pixels wide: rows of 192 bytes, not 128.
    const int32_t width = 48;
    noxa::Bytes pixels(width * 4 * 3);
    // Bytes of row 0 hold 1, row 1 holds 2 and row 2 holds 3, so after the flip the first row
    // reads 3 and the last byte reads 1.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i / (width * 4) + 1);  // row number
    const auto flipped = RemoteDesktopModel::cursorRowsTopDown(pixels, width, 3);
    ASSERT_TRUE(flipped);
    ASSERT_EQ(flipped->size(), pixels.size());
    EXPECT_EQ((*flipped)[0], 3);
    EXPECT_EQ((*flipped)[width * 4 - 1], 3);
    EXPECT_EQ((*flipped)[width * 4], 2);
    EXPECT_EQ(flipped->back(), 1);

    // Fewer pixels than the size claims, or no size.
    EXPECT_FALSE(RemoteDesktopModel::cursorRowsTopDown(noxa::ByteView(pixels).first(pixels.size() - 1), width, 3));
    EXPECT_FALSE(RemoteDesktopModel::cursorRowsTopDown(pixels, 0, 3));
    EXPECT_FALSE(RemoteDesktopModel::cursorRowsTopDown(pixels, 0x40000000, 0x40000000));
}

// With an 800 × 600 view over 1920 × 1080, the visible origin can range from 0 to 1920 - 800 =
// 1120 across and 0 to 480 down. Each step moves 10 and stops at those limits: from 5 the step
// lands on 0, and from 1115 it lands on 1120. At a limit no target is returned, but the zone is
// still recorded. A mouse outside the window still counts for its edge. In the top-left corner
// both axes move, but the zone reported is top.
TEST(RemoteDesktopModel, AutoScrollMovesTowardTheEdgeTheMouseIsNear) {
    // An 800 × 600 view over a 1920 × 1080 picture.
    struct Case {
        const char* name;
        double mouseX, mouseY;
        double visibleX, visibleY;
        std::optional<std::pair<double, double>> target;
        int32_t zone;
    };
    const Case cases[] = {
        {"centre", 400, 300, 100, 100, std::nullopt, 0},
        {"left", 10, 300, 100, 100, std::pair{90.0, 100.0}, RemoteDesktopModel::kZoneLeft},
        {"left, already there", 10, 300, 0, 100, std::nullopt, RemoteDesktopModel::kZoneLeft},
        {"left, last step", 10, 300, 5, 100, std::pair{0.0, 100.0}, RemoteDesktopModel::kZoneLeft},
        {"left of the window", -50, 300, 100, 100, std::pair{90.0, 100.0}, RemoteDesktopModel::kZoneLeft},
        {"right", 790, 300, 1100, 100, std::pair{1110.0, 100.0}, RemoteDesktopModel::kZoneRight},
        {"right, last step", 790, 300, 1115, 100, std::pair{1120.0, 100.0}, RemoteDesktopModel::kZoneRight},
        {"right, already there", 790, 300, 1120, 100, std::nullopt, RemoteDesktopModel::kZoneRight},
        {"bottom", 400, 590, 100, 100, std::pair{100.0, 110.0}, RemoteDesktopModel::kZoneBottom},
        {"top", 400, 10, 100, 100, std::pair{100.0, 90.0}, RemoteDesktopModel::kZoneTop},
        {"top left corner", 10, 10, 100, 100, std::pair{90.0, 90.0}, RemoteDesktopModel::kZoneTop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteDesktopModel model;
        const RemoteDesktopModel::Rect visible{c.visibleX, c.visibleY, 800, 600};
        EXPECT_EQ(model.autoScrollStep(c.mouseX, c.mouseY, 800, 600, visible, 1920, 1080), c.target);
        // scrollDirection is expected to hold the zone whether or not a step was returned, and 0
        // away from the edges.
        EXPECT_EQ(model.scrollDirection, c.zone);
    }
}

// When the picture is no larger than the view, as with 800 × 600 or 640 × 480 in 800 × 600, no
// step is returned even with the mouse at a corner.
TEST(RemoteDesktopModel, AutoScrollDoesNothingWhenThePictureIsShownWhole) {
    RemoteDesktopModel model;
    const RemoteDesktopModel::Rect visible{0, 0, 800, 600};
    EXPECT_FALSE(model.autoScrollStep(10, 10, 800, 600, visible, 800, 600));
    EXPECT_FALSE(model.autoScrollStep(790, 590, 800, 600, visible, 640, 480));
}

// The folder is XDG_PICTURES_DIR with "Farlink" appended. The variable is put back, or unset,
// afterwards so later tests see the environment as before.
TEST(RemoteDesktopModel, ScreenshotsAreNumberedInTheFarlinkPicturesFolder) {
    const char* before = std::getenv("XDG_PICTURES_DIR");
    const std::string saved = before ? before : "";
    ::setenv("XDG_PICTURES_DIR", "/tmp/h23-pictures", 1);
    EXPECT_EQ(RemoteDesktopModel::screenshotFolder(), std::filesystem::path("/tmp/h23-pictures/Farlink"));
    if (before) {
        ::setenv("XDG_PICTURES_DIR", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_PICTURES_DIR");
    }

    // Names count up from 0000 with four-digit zero padding, and each screenshotSaved moves the
    // count on by one. A number wider than four digits is written in full.
    RemoteDesktopModel model;
    EXPECT_EQ(model.screenshotName(), "Picture_0000.jpeg");
    model.screenshotSaved();
    EXPECT_EQ(model.screenshotName(), "Picture_0001.jpeg");
    model.screenshotSaved();
    EXPECT_EQ(model.screenshotName(), "Picture_0002.jpeg");
    EXPECT_EQ(RemoteDesktopModel::screenshotName(12345), "Picture_12345.jpeg");
}

}  // namespace
