#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "noxautils/Bytes.h"
#include "viewer/feature/ControlPacket.h"

namespace viewer {

enum class MouseButton { Left, Right, Other };
enum class MouseEventKind { Down, Up, Dragged, Moved };

// The order the image view reports for a local mouse event. With Option
// held a left press or release becomes a right one; press and release are
// judged apart.
uint32_t mouseActionOrder(MouseEventKind kind, MouseButton button, bool optionHeld);

// One mouse record to send: the flags, the wheel data and the position in
// the remote 0..65535 space.
struct MouseOrder {
    uint32_t flags = 0;
    uint32_t data = 0;
    double x = 0;
    double y = 0;

    bool operator==(const MouseOrder&) const = default;
};

// What the monitors model tells about the remote monitors: while
// `mapVirtual` is not 0, positions are mapped onto the whole virtual
// desktop, through the shown monitor's place in it.
struct DesktopMapping {
    struct Monitor {
        double OffsetX = 0;
        double OffsetY = 0;
        double Width = 0;
        double Height = 0;
    };
    struct VirtualDesktop {
        double left = 0;
        double top = 0;
        double width = 0;
        double height = 0;
    };
    uint32_t mapVirtual = 0;
    std::optional<Monitor> monitor;
    std::optional<VirtualDesktop> desktop;
};

// The remote cursor's box over the picture, in the picture view's
// coordinates (origin top left).
struct CursorFrame {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const CursorFrame&) const = default;
};

// Every decision of the remote desktop view that needs no toolkit: the fit
// layout, the mouse records and their coordinates, the remote cursor's box,
// the auto-scroll steps and the screenshot names. The view keeps one and
// does only the drawing and the event plumbing.
//
// Threads: main thread only, like the view that owns it.
struct RemoteDesktopModel {
    // The cursor box's side at a scale of 1.
    static constexpr int32_t kCursorSide = 32;
    // Auto-scroll: the edge zones are this share of the view's size, and
    // every step moves this many pixels.
    static constexpr double kEdgeZone = 0.1;
    static constexpr double kScrollStep = 10;
    // Auto-scroll zones.
    static constexpr int32_t kZoneTop = 0;
    static constexpr int32_t kZoneBottom = 1;
    static constexpr int32_t kZoneLeft = 2;
    static constexpr int32_t kZoneRight = 3;

    // Size of the remote image and of the remote screen, in pixels.
    int32_t width = 0;
    int32_t height = 0;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    // Offset of the shown part of the screen; always 0.
    uint32_t offsetX = 0;
    uint32_t offsetY = 0;
    // Never set: the view reports 0 as its current scale.
    float scale = 0;
    // The last fit's factor; 0 when the picture fitted as it was.
    float scaleFactor = 0;
    // The picture's size on screen after the last fit.
    float resizedWidth = 0;
    float resizedHeight = 0;
    // Auto-scroll target and the last edge zone.
    double scrollX = 0;
    double scrollY = 0;
    int32_t scrollDirection = 0;
    // Running number of the next screenshot's name.
    uint32_t n_screenshot = 0;
    // Hotspot of the current cursor picture.
    int32_t mouseImageViewHotspotX = 0;
    int32_t mouseImageViewHotspotY = 0;
    bool viewOnly = false;
    bool fitToWindow = true;
    bool isFullscreen = false;

    // Takes a new image size. False, with nothing changed, for a zero width
    // or height.
    bool resetImage(int32_t imageWidth, int32_t imageHeight, uint32_t remoteScreenWidth, uint32_t remoteScreenHeight);
    bool hasImage() const { return width > 0 && height > 0; }

    struct Size {
        float width = 0;
        float height = 0;
        bool operator==(const Size&) const = default;
    };
    // The picture's size when fitted into a view of the given size: the
    // view's size when both are equal (factor 0), else scaled by the smaller
    // of the two ratios, up or down.
    static Size fitSize(double viewWidth, double viewHeight, int32_t imageWidth, int32_t imageHeight, float* factor);
    // Fits the current image and keeps the result in `scaleFactor`,
    // `resizedWidth` and `resizedHeight`.
    Size fit(double viewWidth, double viewHeight);

    // The pointer's position as the remote side should see it: the local
    // pointer's tip sits a little off the pixel the event reports, one
    // point left and two points (four in full screen, where the window has
    // no frame to absorb it) too low. The view's y runs downward, so the
    // correction moves left and up.
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };
    static Point correctedPointer(double x, double y, bool fullscreen);

    // A mouse action of the image view at (x, y) in the picture view's
    // coordinates (origin top left), the view being viewWidth × viewHeight.
    // Nothing in view-only mode, without an image, or outside the view.
    std::optional<MouseOrder> mouseActionReceived(uint32_t order, double x, double y, double viewWidth,
                                                  double viewHeight, const DesktopMapping& mapping) const;
    // A wheel turn of `delta` (the vertical delta × 32); nothing in view-only
    // mode.
    std::optional<MouseOrder> mouseScrollActionReceived(int32_t delta) const;
    // A vertical wheel delta in lines as the record's data: × 32, truncated.
    static int32_t wheelData(double verticalDelta);

    // (x, y) in image pixels to the remote 0..65535 space, across the
    // remote screen, or across the virtual desktop while the mapping is on.
    static std::pair<int32_t, int32_t> ConvMouseCoordWithX(double x, double y, int32_t imageWidth,
                                                           int32_t imageHeight, const DesktopMapping& mapping);

    // The cursor's box when the remote cursor is at (x, y) of the remote
    // screen; nothing before the screen size is known.
    std::optional<CursorFrame> cursorFrame(double x, double y, double viewWidth, double viewHeight) const;

    // The cursor picture of width × height pixels of 4 bytes, rows bottom
    // up, turned top down. Nothing when the pixels are fewer than the size
    // claims.
    static std::optional<noxa::Bytes> cursorRowsTopDown(noxa::ByteView pixels, int32_t cursorWidth,
                                                        int32_t cursorHeight);

    // One auto-scroll step. `mouseX`, `mouseY`: the mouse in the scroll
    // view's coordinates (origin top left), which is viewWidth × viewHeight;
    // `visible`: the shown part of the picture; `document`: the picture's
    // size. Answers the new scroll position when the step scrolls.
    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };
    std::optional<std::pair<double, double>> autoScrollStep(double mouseX, double mouseY, double viewWidth,
                                                            double viewHeight, const Rect& visible,
                                                            double documentWidth, double documentHeight);

    // Screenshots: the folder "Farlink" of the Pictures folder, and the name
    // proposed for the next one; only a saved screenshot advances it.
    static std::filesystem::path screenshotFolder();
    static std::string screenshotName(uint32_t number);
    std::string screenshotName() const { return screenshotName(n_screenshot); }
    void screenshotSaved() { ++n_screenshot; }
};

}  // namespace viewer
