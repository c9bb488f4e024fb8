/*
 * Implements the remote desktop view's toolkit-free arithmetic: fitting, mouse records in the
 * remote 0..65535 space, the cursor box, cursor row flipping, auto-scroll and screenshot names.
 * Most methods are static or const, and read only the model's fields. `fit` writes the fit
 * results, and `autoScrollStep` writes the scroll fields. `resetImage` must have set a size before
 * `mouseActionReceived` answers anything. `cursorFrame` answers nothing until a remote screen size
 * other than 0 is known.
 */
#include "viewer/screen/RemoteDesktopModel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "noxautils/log/Log.h"
#include "platform/Paths.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Truncates toward zero; values beyond the integer range (a monitor list
// with absurd sizes) are held at its ends instead of overflowing.
int32_t truncated(double value) {
    // NaN has no integer value, so it maps to 0.
    if (std::isnan(value)) return 0;
    value = std::trunc(value);
    // For example, 3e10 becomes INT32_MAX rather than an out-of-range conversion.
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

}  // namespace

uint32_t mouseActionOrder(MouseEventKind kind, MouseButton button, bool optionHeld) {
    switch (kind) {
    case MouseEventKind::Moved:
        // A plain move carries the absolute flag itself. A drag carries only the move flag here,
        // and `mouseActionReceived` adds absolute later.
        return MouseFlags::kAbsolute | MouseFlags::kMove;
    case MouseEventKind::Dragged:
        return MouseFlags::kMove;
    case MouseEventKind::Down:
        switch (button) {
        case MouseButton::Left:
            return optionHeld ? MouseFlags::kRightDown : MouseFlags::kLeftDown;
        case MouseButton::Right:
            return MouseFlags::kRightDown;
        case MouseButton::Other:
            return MouseFlags::kMiddleDown;
        }
        // Reached only for a button value outside the three enumerators, which gives 0.
        break;
    case MouseEventKind::Up:
        switch (button) {
        case MouseButton::Left:
            return optionHeld ? MouseFlags::kRightUp : MouseFlags::kLeftUp;
        case MouseButton::Right:
            return MouseFlags::kRightUp;
        case MouseButton::Other:
            return MouseFlags::kMiddleUp;
        }
        break;
    }
    return 0;
}

bool RemoteDesktopModel::resetImage(int32_t imageWidth, int32_t imageHeight, uint32_t remoteScreenWidth,
                                    uint32_t remoteScreenHeight) {
    // On failure no field changes. The remote screen size is not checked: 0 is stored as given and
    // makes `cursorFrame` answer nothing.
    if (imageWidth <= 0 || imageHeight <= 0) {
        log::error("Wrong Image Size: {} x {}", imageWidth, imageHeight);
        return false;
    }
    log::info("RemoteDesktop::resetImage: {} x {}", imageWidth, imageHeight);
    width = imageWidth;
    height = imageHeight;
    screenWidth = remoteScreenWidth;
    screenHeight = remoteScreenHeight;
    return true;
}

RemoteDesktopModel::Size RemoteDesktopModel::fitSize(double viewWidth, double viewHeight, int32_t imageWidth,
                                                     int32_t imageHeight, float* factor) {
    if (factor != nullptr) *factor = 0;
    // Equality is tested before validity, so a 0 × 0 image in a 0 × 0 view gives {0, 0} with
    // factor 0.
    if (double(imageWidth) == viewWidth && double(imageHeight) == viewHeight) {
        return {float(viewWidth), float(viewHeight)};
    }
    if (imageWidth <= 0 || imageHeight <= 0) return {};
    // For example, a 1920 × 1080 image in a 960 × 600 view gives ratios 0.5 and 0.556. The factor
    // is 0.5, which gives 960 × 540.
    const double f = std::min(viewWidth / imageWidth, viewHeight / imageHeight);
    if (factor != nullptr) *factor = float(f);
    return {float(imageWidth * f), float(imageHeight * f)};
}

RemoteDesktopModel::Size RemoteDesktopModel::fit(double viewWidth, double viewHeight) {
    const Size size = fitSize(viewWidth, viewHeight, width, height, &scaleFactor);
    resizedWidth = size.width;
    resizedHeight = size.height;
    return size;
}

RemoteDesktopModel::Point RemoteDesktopModel::correctedPointer(double x, double y, bool fullscreen) {
    return {x - 1.0, y - (fullscreen ? 4.0 : 2.0)};
}

std::optional<MouseOrder> RemoteDesktopModel::mouseActionReceived(uint32_t order, double x, double y,
                                                                  double viewWidth, double viewHeight,
                                                                  const DesktopMapping& mapping) const {
    if (viewOnly || !hasImage() || viewWidth <= 0 || viewHeight <= 0) return std::nullopt;
    if (x < 0 || y < 0 || x >= viewWidth || y >= viewHeight) return std::nullopt;
    // The view position is scaled back to image pixels. For example, x 480 in a 960-wide view of a
    // 1920-wide image gives 960, which maps to 32767 of 65535.
    const double imageX = x * (width / viewWidth);
    const double imageY = y * (height / viewHeight);
    const auto [remoteX, remoteY] = ConvMouseCoordWithX(imageX, imageY, width, height, mapping);
    MouseOrder record;
    // Absolute and move are set on every record, button orders included. Only the virtual-desk bit
    // of `mapVirtual` reaches the flags.
    record.flags = order | MouseFlags::kAbsolute | MouseFlags::kMove | (mapping.mapVirtual & MouseFlags::kVirtualDesk);
    record.x = remoteX;
    record.y = remoteY;
    return record;
}

std::optional<MouseOrder> RemoteDesktopModel::mouseScrollActionReceived(int32_t delta) const {
    if (viewOnly) return std::nullopt;
    MouseOrder record;
    record.flags = MouseFlags::kWheel;
    // A negative delta is stored as its 32-bit two's complement, so -32 becomes 0xFFFFFFE0.
    record.data = uint32_t(delta);
    return record;
}

int32_t RemoteDesktopModel::wheelData(double verticalDelta) {
    // For example, 1.5 lines gives 48, and -0.7 gives -22.4, which truncates to -22.
    return truncated(verticalDelta * 32.0);
}

std::pair<int32_t, int32_t> RemoteDesktopModel::ConvMouseCoordWithX(double x, double y, int32_t imageWidth,
                                                                    int32_t imageHeight,
                                                                    const DesktopMapping& mapping) {
    if (imageWidth <= 0 || imageHeight <= 0) return {0, 0};
    // The virtual mapping needs all four conditions. Otherwise the image spans the whole 0..65535
    // range.
    const bool mapped = mapping.mapVirtual != 0 && mapping.monitor && mapping.desktop &&
                        mapping.desktop->width > 0 && mapping.desktop->height > 0;
    if (!mapped) {
        return {truncated(x * 65535.0 / imageWidth), truncated(y * 65535.0 / imageHeight)};
    }
    const DesktopMapping::Monitor& m = *mapping.monitor;
    const DesktopMapping::VirtualDesktop& d = *mapping.desktop;
    // The monitor's share of the desktop scales x, and its offset from the desktop's left edge
    // shifts it. For example, a desktop 3840 wide with a 1920-wide monitor at 1920 maps image x 0
    // to 32767 and x 1920 to 65535.
    const double remoteX = x * (m.Width * 65535.0 / d.width) / imageWidth + (m.OffsetX - d.left) * 65535.0 / d.width;
    const double remoteY =
        y * (m.Height * 65535.0 / d.height) / imageHeight + (m.OffsetY - d.top) * 65535.0 / d.height;
    return {truncated(remoteX), truncated(remoteY)};
}

std::optional<CursorFrame> RemoteDesktopModel::cursorFrame(double x, double y, double viewWidth,
                                                           double viewHeight) const {
    // This also guards the divisions below against zero.
    if (screenWidth == 0 || screenHeight == 0) return std::nullopt;
    CursorFrame frame;
    // For example, a 960-wide view of a 1920-wide screen gives a box 16 wide.
    frame.width = truncated(viewWidth / screenWidth * kCursorSide);
    frame.height = truncated(viewHeight / screenHeight * kCursorSide);
    // Signed throughout: a cursor on a monitor left of or above the main
    // one has negative coordinates.
    frame.x = truncated(viewWidth * (double(truncated(x)) - double(offsetX)) / screenWidth) - mouseImageViewHotspotX;
    // The hotspot's distance from the bottom edge, then the box's top edge
    // counted from the top.
    const int32_t fromBottom =
        truncated(viewHeight * (double(offsetY) - double(truncated(y)) + double(screenHeight)) / screenHeight);
    // For example, with a view height of 540, a screen height of 1080, an offset of 0 and y = 0,
    // fromBottom is 540. The box's top is then 0 minus the hotspot.
    frame.y = truncated(viewHeight) - fromBottom - mouseImageViewHotspotY;
    return frame;
}

std::optional<noxa::Bytes> RemoteDesktopModel::cursorRowsTopDown(noxa::ByteView pixels, int32_t cursorWidth,
                                                                 int32_t cursorHeight) {
    if (cursorWidth <= 0 || cursorHeight <= 0) return std::nullopt;
    const uint64_t row = uint64_t(cursorWidth) * 4;
    const uint64_t size = row * uint64_t(cursorHeight);
    // Extra bytes beyond the stated size are ignored.
    if (size > pixels.size()) {
        log::error("RemoteDesktop - Cursor of {}x{} needs {} bytes, has {}", cursorWidth, cursorHeight, size,
                   pixels.size());
        return std::nullopt;
    }
    noxa::Bytes flipped(size);
    for (int32_t r = 0; r < cursorHeight; ++r) {
        // Output row r is taken from input row height - 1 - r.
        std::memcpy(flipped.data() + row * uint64_t(r), pixels.data() + row * uint64_t(cursorHeight - 1 - r), row);
    }
    return flipped;
}

std::optional<std::pair<double, double>> RemoteDesktopModel::autoScrollStep(double mouseX, double mouseY,
                                                                           double viewWidth, double viewHeight,
                                                                           const Rect& visible,
                                                                           double documentWidth,
                                                                           double documentHeight) {
    // No step when the picture fits both ways.
    if (documentWidth <= visible.width && documentHeight <= visible.height) return std::nullopt;
    // Every step starts where the view stands, so a scroll bar moved by
    // hand is followed rather than undone.
    scrollX = visible.x;
    scrollY = visible.y;
    bool scrolled = false;
    // The zones are tested in a fixed order: left, right, bottom, top. When zones overlap,
    // `scrollDirection` keeps the last match, so vertical beats horizontal and top beats bottom.
    // The direction is recorded even when the view is already at that edge.
    if (mouseX < kEdgeZone * viewWidth) {
        if (visible.x > 0) {
            scrollX = std::max(0.0, scrollX - kScrollStep);
            scrolled = true;
        }
        scrollDirection = kZoneLeft;
    }
    if (mouseX > (1 - kEdgeZone) * viewWidth) {
        if (visible.x + visible.width < documentWidth) {
            // The position is clamped so the view never passes the document's far edge.
            scrollX = std::min(documentWidth - visible.width, scrollX + kScrollStep);
            scrolled = true;
        }
        scrollDirection = kZoneRight;
    }
    if (mouseY > (1 - kEdgeZone) * viewHeight) {
        if (visible.y + visible.height < documentHeight) {
            scrollY = std::min(documentHeight - visible.height, scrollY + kScrollStep);
            scrolled = true;
        }
        scrollDirection = kZoneBottom;
    }
    if (mouseY < kEdgeZone * viewHeight) {
        if (visible.y > 0) {
            scrollY = std::max(0.0, scrollY - kScrollStep);
            scrolled = true;
        }
        scrollDirection = kZoneTop;
    }
    // Even without a step, `scrollX` and `scrollY` now hold the visible position.
    if (!scrolled) return std::nullopt;
    return std::make_pair(scrollX, scrollY);
}

std::filesystem::path RemoteDesktopModel::screenshotFolder() {
    // Only the path is built; the folder is not created here.
    return platform::Paths::pictures() / "Farlink";
}

std::string RemoteDesktopModel::screenshotName(uint32_t number) {
    // For example, 7 gives "Picture_0007.jpeg". Numbers above 9999 simply use more digits.
    return fmt::format("Picture_{:04d}.jpeg", number);
}

}  // namespace viewer
