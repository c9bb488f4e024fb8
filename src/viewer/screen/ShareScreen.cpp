/*
 * Shares a local screen with the remote side as a series of image packets, and builds the monitor
 * records and the start and stop packets for it. scheduleImageNextCapture claims
 * capturingTreadRunning and posts a pass to the serial queue. Each pass grabs one of eight
 * full-width bands through ScreenCap, converts it to 15-bit words flipped bottom-up and scaled,
 * and encodes it complete or as a delta against lastCapturedImage. The pass then either hands a
 * packet to the sender and ends the chain until the next schedule call, or reposts itself after a
 * retry delay. Requests from other threads reach the pass only through fields guarded by mutex_.
 */
#include "viewer/screen/ShareScreen.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "viewer/screen/BandEncoders.h"
#include "viewer/screen/ImagePacket.h"
#include "viewer/screen/IntegerText.h"
#include "viewer/screen/VuImgScale.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// A 540-row capture gives bands of 540 / 8 = 67 rows, which together cover rows 0 to 535.
constexpr uint32_t kBands = 8;
// The mouse shape every shared band announces.
constexpr int32_t kSharedMouseShape = 1;

// Negative values become 0, which grabRect then refuses as an empty size.
uint32_t sideOf(const std::string& text) { return uint32_t(std::max(0, integerOf(text))); }

// The format the capture encodes a request in: none chosen is 3-3-2; the
// run-length formats are sent as the format they are built on.
uint32_t captureFormat(uint32_t format) {
    switch (format) {
    case 0:
        return image::kFormatRaw332;
    case image::kFormatRLE15:
        return image::kFormatRaw15;
    case image::kFormatRLE332:
        return image::kFormatRaw332;
    default:
        return format;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// ScreenCap

std::vector<uint16_t> ScreenCap::ConvertRGBXToRGB15(const uint8_t* pixels, uint32_t width, uint32_t height) {
    // pixels must hold 4 × width × height bytes; grabRect checks this first. Example: red 255,
    // green 128, blue 0 gives 31 << 10 | 16 << 5 | 0 = 0x7E00.
    std::vector<uint16_t> words(size_t(width) * height);
    for (size_t i = 0; i < words.size(); ++i) {
        const uint8_t* p = pixels + 4 * i;
        words[i] = uint16_t((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    }
    return words;
}

void ScreenCap::FlipRows(std::span<uint16_t> buffer, size_t rowLength, size_t rowCount) {
    // A zero row length or a buffer shorter than rowCount rows leaves the buffer untouched.
    if (rowLength == 0 || buffer.size() / rowLength < rowCount) return;
    // Rows swap pairwise from both ends until the indexes meet. For 5 rows, 0↔4 and 1↔3 are
    // swapped and row 2 stays.
    for (size_t top = 0, bottom = rowCount; top + 1 < bottom; ++top, --bottom) {
        std::swap_ranges(buffer.begin() + long(top * rowLength), buffer.begin() + long((top + 1) * rowLength),
                         buffer.begin() + long((bottom - 1) * rowLength));
    }
}

std::optional<std::vector<uint16_t>> ScreenCap::grabRect(platform::ScreenGrabber& grabber, size_t screenIndex,
                                                         const platform::LocalScreen& screen, uint32_t x, uint32_t y,
                                                         uint32_t width, uint32_t height, uint32_t captureWidth,
                                                         uint32_t captureHeight) {
    if (width == 0 || height == 0) return std::nullopt;
    // The band's rectangle in the screen's pixels, widened to whole pixels.
    double sx = 1.0, sy = 1.0;
    // With no capture size both factors stay 1, so the rectangle is taken in screen pixels.
    if (captureWidth != 0 && captureHeight != 0) {
        sx = double(screen.width) / captureWidth;
        sy = double(screen.height) / captureHeight;
    }
    // Example: screen 1920×1080, capture 960×540, band 1 at y = 67 with height 67. Then sy = 2,
    // rows 134 to 268 and columns 0 to 1920 are grabbed, and the result is scaled down to 960×67.
    const auto left = uint32_t(std::floor(x * sx));
    const auto top = uint32_t(std::floor(y * sy));
    const auto right = uint32_t(std::ceil((double(x) + width) * sx));
    const auto bottom = uint32_t(std::ceil((double(y) + height) * sy));
    if (right <= left || bottom <= top) return std::nullopt;

    const auto image = grabber.grab(screenIndex, left, top, right - left, bottom - top);
    // The grabbed image must be non-empty and carry 4 bytes for each of its pixels, or nothing is
    // returned.
    if (!image || image->width == 0 || image->height == 0 ||
        image->pixels.size() / 4 < uint64_t(image->width) * image->height) {
        return std::nullopt;
    }
    auto words = ConvertRGBXToRGB15(image->pixels.data(), image->width, image->height);
    // The rows are turned bottom-up before scaling, so the scaled words keep that order.
    FlipRows(words, image->width, image->height);
    // When the grab already has the requested size, the words go out without scaling.
    if (image->width == width && image->height == height) return words;

    std::vector<uint16_t> scaled(size_t(width) * height, 0);
    VuImgScale::biLinearFilterRGB15(words, scaled, image->width, image->height, {0, 0, width, height}, width,
                                    height);
    return scaled;
}

// ---------------------------------------------------------------------------
// ShareScreen

std::shared_ptr<ShareScreen> ShareScreen::create(std::shared_ptr<platform::ScreenGrabber> grabber,
                                                 std::shared_ptr<platform::Clock> clock) {
    return std::shared_ptr<ShareScreen>(new ShareScreen(std::move(grabber), std::move(clock)));
}

ShareScreen::ShareScreen(std::shared_ptr<platform::ScreenGrabber> grabber, std::shared_ptr<platform::Clock> clock)
    : grabber_(std::move(grabber)), queue_("share_screen", std::move(clock)) {}

ShareScreen::~ShareScreen() {
    // Cleared first, so a pass that is still running stops before it sends. Posted passes hold
    // only a weak pointer and do nothing once the object is gone.
    sharing_ = false;
    std::lock_guard lock(mutex_);
    imgCaptureTimer.cancel();
}

void ShareScreen::Initialize() { refreshMonitors(); }

void ShareScreen::setVuConnection(std::weak_ptr<PacketSender> connection) {
    std::lock_guard lock(mutex_);
    VuConn = std::move(connection);
    // A new connection starts again with the first screen.
    SelectedScreenIndex_ = 0;
}

void ShareScreen::refreshMonitors() {
    const auto screens = grabber_->screens();
    MonitorList records;
    // Device names are numbered by position in the grabber's list, starting at DISPLAY1, not by
    // screen.number.
    int count = 1;
    for (const auto& screen : screens) {
        auto record = std::make_shared<Monitor>();
        record->MonitorID = std::to_string(screen.number);
        record->Name = screen.name;
        record->Width = std::to_string(screen.width);
        record->Height = std::to_string(screen.height);
        record->OffsetX = std::to_string(screen.x);
        record->OffsetY = std::to_string(screen.y);
        record->Device = fmt::format("\\\\.\\DISPLAY{}", count++);
        records.push_back(std::move(record));
    }
    log::info("Detected {} monitors", records.size());
    // The grabber is read without the lock; only the swap of the list is guarded.
    std::lock_guard lock(mutex_);
    screensInformation_ = std::move(records);
}

bool ShareScreen::GetMonitorInforByIndex(uint32_t index) {
    const auto screens = grabber_->screens();
    std::lock_guard lock(mutex_);
    // The index must be valid both in the recorded list and in the grabber's current screens. The
    // chosen record later provides the screen size written into each image header.
    if (screensInformation_.empty() || screens.empty() || index >= screensInformation_.size() ||
        index >= screens.size()) {
        return false;
    }
    currentScreenInformation = screensInformation_[index];
    SelectedScreenIndex_ = index;
    log::info("SelectedScreenIndex: {}", index);
    return true;
}

std::string ShareScreen::BuildStartScreenXMLString(const Monitor& screen, const std::string& techName, bool keyboard,
                                                   bool mouse) {
    // The name is outside text: escaped, it cannot close its element and
    // add control grants of its own.
    return fmt::format(
        "<start/><tech_name>{}</tech_name><monitor_offset_x>{}</monitor_offset_x><monitor_offset_y>{}"
        "</monitor_offset_y><monitor_width>{}</monitor_width><monitor_height>{}</monitor_height>"
        "<virtual_desktop_left>0</virtual_desktop_left><virtual_desktop_top>0</virtual_desktop_top>"
        "<virtual_desktop_width>{}</virtual_desktop_width><virtual_desktop_height>{}</virtual_desktop_height>"
        "<map_to_virtual_desktop>0</map_to_virtual_desktop><allow_keyboard_control>{}</allow_keyboard_control>"
        "<allow_mouse_control>{}</allow_mouse_control>",
        noxa::xmlSimpleEscape(techName), screen.OffsetX, screen.OffsetY, screen.Width, screen.Height, screen.Width,
        screen.Height, keyboard ? 1 : 0, mouse ? 1 : 0);
}

bool ShareScreen::StartShareScreen(const Monitor& screen, const std::string& techName, bool keyboard, bool mouse) {
    const std::string text = BuildStartScreenXMLString(screen, techName, keyboard, mouse);
    if (text.empty()) {
        log::error("[ShareScreen :: StartShareScreen] - It's not possible to start share screen, because xml is empty");
        return false;
    }
    send(kStartSharingPacket, noxa::Bytes(text.begin(), text.end()));
    {
        std::lock_guard lock(mutex_);
        // The counter is 0 only before the first sharing, because each sent band increments it.
        if (imgSequenceNumber_ == 0) imgSequenceNumber_ = 1;
    }
    sharing_ = true;
    return true;
}

bool ShareScreen::StopShareScreen(bool notifyAgent) {
    // Cleared before the timer is cancelled, so a pass in flight sees it at its send check. The
    // result is always true.
    sharing_ = false;
    {
        std::lock_guard lock(mutex_);
        imgCaptureTimer.cancel();
        imgCaptureTimer = {};
    }
    if (notifyAgent) send(kStopSharingPacket, {});
    log::info("[ShareScreen :: StopShareScreen] - Stop sharing screen packet sented successfully");
    return true;
}

MonitorList ShareScreen::screensInformation() const {
    std::lock_guard lock(mutex_);
    return screensInformation_;
}

uint32_t ShareScreen::imgSequenceNumber() const {
    std::lock_guard lock(mutex_);
    return imgSequenceNumber_;
}

void ShareScreen::send(uint32_t type, noxa::Bytes data) {
    std::shared_ptr<PacketSender> sender;
    {
        std::lock_guard lock(mutex_);
        sender = VuConn.lock();
    }
    if (sender) sender->sendPacketWithType(type, std::move(data));
}

void ShareScreen::setImageFormatAndSize(uint8_t format, uint32_t width, uint32_t height) {
    // The reference capture is sized from these: a size beyond what any
    // screen has is taken as no size, so the capture keeps the screen's own.
    if (width > image::kMaxImageSide || height > image::kMaxImageSide ||
        uint64_t(width) * height > kMaxCapturePixels) {
        log::warning("ShareScreen - the requested capture size {}x{} is too large; the screen's own size is used",
                     width, height);
        width = 0;
        height = 0;
    }
    std::lock_guard lock(mutex_);
    newSendImgFormat = format;
    captureImgWidth = width;
    captureImgHeight = height;
    // The next pass sees this flag and starts over from band 0 with complete bands.
    changedImageFormat = true;
}

void ShareScreen::scheduleImageNextCapture() { scheduleImageNextCapture(SelectedScreenIndex_); }

void ShareScreen::scheduleImageNextCapture(uint32_t screenIndex) {
    SelectedScreenIndex_ = screenIndex;
    std::lock_guard lock(mutex_);
    imgCaptureTimer.cancel();
    imgCaptureTimer = {};
    if (!sharing_) return;
    // The flag stays set from this claim until a pass hands a packet over or finds sharing
    // stopped. The retry timer is kept in imgCaptureTimer, so the next schedule call or
    // StopShareScreen cancels it.
    if (capturingTreadRunning.exchange(true)) {
        // A pass runs or waits: look again shortly, so that one chain of
        // passes runs at a time.
        log::debug("Launched by timer");
        imgCaptureTimer = queue_.after(kBusyDelay, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->scheduleImageNextCapture();
        });
        return;
    }
    postPass(platform::Duration::zero());
}

void ShareScreen::postPass(platform::Duration delay) {
    // Even a zero delay waits kPassDelay. The handle is not kept, so this pass cannot be
    // cancelled; it checks sharing_ itself when it starts.
    queue_.after(delay + kPassDelay, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->GrabAndSendImageDataThread();
    });
}

void ShareScreen::GrabAndSendImageDataThread() {
    // Also claims the flag when the pass is called directly rather than through the queue.
    capturingTreadRunning = true;
    if (!sharing_) {
        capturingTreadRunning = false;
        return;
    }
    platform::Duration retry = platform::Duration::zero();
    bool handedOver = false;
    try {
        handedOver = capturePass(retry);
    } catch (const std::exception& e) {
        log::error("Exception {}", e.what());
    }
    if (handedOver || !sharing_) {
        // The write of the packet starts the next pass.
        capturingTreadRunning = false;
        return;
    }
    // The flag stays claimed across the repost, so scheduling calls meanwhile only set timers.
    postPass(retry);
}

bool ShareScreen::capturePass(platform::Duration& retry) {
    const auto screens = grabber_->screens();
    const uint32_t index = SelectedScreenIndex_;
    const platform::LocalScreen* screen = index < screens.size() ? &screens[index] : nullptr;

    uint32_t width = 0, height = 0, screenWidth = 0, screenHeight = 0;
    {
        std::lock_guard lock(mutex_);
        bool reset = false;
        // A requested format also records the monitor's size, so the size branch below does not
        // fire on the next pass.
        if (changedImageFormat) {
            sendImgFormat = captureFormat(newSendImgFormat);
            if (screen) {
                currentMonitorWidth = int32_t(screen->width);
                currentMonitorHeight = int32_t(screen->height);
            }
            log::info("changedImageFormat");
            reset = true;
        } else if (screen && (int32_t(screen->width) != currentMonitorWidth ||
                              int32_t(screen->height) != currentMonitorHeight)) {
            captureImgWidth = screen->width;
            captureImgHeight = screen->height;
            currentMonitorWidth = int32_t(screen->width);
            currentMonitorHeight = int32_t(screen->height);
            reset = true;
        }
        if (reset) {
            isFirstImage = true;
            capBlockSeqNum = 0;
            changedImageFormat = false;
        }
        if (newSendImgFormat == 0) newSendImgFormat = image::kFormatRaw332;
        // Normalised on every pass, so a sendImgFormat of 0 becomes raw 3-3-2 even without a
        // format request.
        sendImgFormat = captureFormat(sendImgFormat);
        if (currentScreenInformation) {
            screenWidth = sideOf(currentScreenInformation->Width);
            screenHeight = sideOf(currentScreenInformation->Height);
        }
        // Without a requested size and without a chosen monitor record, both sides are 0. grabRect
        // then refuses the band and the pass is retried every kPassDelay.
        width = captureImgWidth != 0 ? captureImgWidth : screenWidth;
        height = captureImgHeight != 0 ? captureImgHeight : screenHeight;
    }

    if (!screen) {
        if (!errorActiveDisplaysShowed) {
            errorActiveDisplaysShowed = true;
            log::warning("VuConnection::No active displays! Stoping capture...");
        }
        retry = kNoScreenDelay;
        return false;
    }
    if (errorActiveDisplaysShowed) {
        errorActiveDisplaysShowed = false;
        log::info("VuConnection::Active displays! Starting capture...");
    }

    // The counter picks the band, e.g. 10 gives band 2. 2^32 is a multiple of 8, so the order of
    // bands continues unchanged when the counter wraps.
    const uint32_t band = capBlockSeqNum % kBands;
    const uint32_t bandHeight = height / kBands;
    const auto pixels = ScreenCap::grabRect(*grabber_, index, *screen, 0, band * bandHeight, width, bandHeight,
                                            width, height);
    if (!pixels) return false;

    const size_t bandPixels = size_t(width) * bandHeight;
    const size_t bandStart = size_t(band) * bandPixels;
    const bool sameReference = referenceWidth_ == width && referenceHeight_ == height;
    // The size changed without a reset, for example because another monitor record was chosen.
    // Nothing is sent and the next pass starts with complete bands.
    if (!isFirstImage && !sameReference) {
        // No reference of this size to compare with: start over with
        // complete bands.
        isFirstImage = true;
        capBlockSeqNum = 0;
        return false;
    }
    EncodedBand encoded;
    const std::span<const uint16_t> current(*pixels);
    if (isFirstImage) {
        // The reference image is reallocated at band 0 of a complete series or when its size
        // differs.
        if (band == 0 || !sameReference) {
            lastCapturedImage.assign(size_t(width) * height, 0);
            referenceWidth_ = width;
            referenceHeight_ = height;
        }
        // Example: width 960, band height 67, band 2 gives bandStart = 2 × 64320 = 128640.
        std::copy(current.begin(), current.end(), lastCapturedImage.begin() + long(bandStart));
        encoded = encodeBand(uint8_t(sendImgFormat), true, {}, current);
    } else {
        const std::span<uint16_t> previous(lastCapturedImage.data() + bandStart, bandPixels);
        encoded = encodeBand(uint8_t(sendImgFormat), false, previous, current);
        // The reference band is updated only after encoding, so the delta is taken against the
        // previous capture.
        std::copy(current.begin(), current.end(), previous.begin());
    }

    // The counter advances even for an unchanged band, so the next pass moves on to the next band.
    ++capBlockSeqNum;
    // An unchanged band sends nothing; the next pass follows after kPassDelay.
    if (!encoded.changed) return false;

    image::Header header;
    header.screenWidth = screenWidth;
    header.screenHeight = screenHeight;
    header.imageWidth = width;
    header.imageHeight = height;
    header.blockX = 0;
    // Counted from the bottom, matching the bottom-up rows. With height 540 and band height 67,
    // band 0 is at 473 and band 7 at 4.
    header.blockY = height - (band * bandHeight + bandHeight);
    header.blockWidth = width;
    header.blockHeight = bandHeight;
    header.format = uint8_t(sendImgFormat);
    header.selfContained = isFirstImage ? 1 : 0;
    header.extraFlags.MouseShape = kSharedMouseShape;
    // After band 7 of a complete series, later bands go out as deltas.
    if (band == kBands - 1) isFirstImage = false;

    std::shared_ptr<PacketSender> sender;
    {
        std::lock_guard lock(mutex_);
        // A stop while the band was grabbed: nothing more goes out.
        if (!sharing_) return false;
        // Numbers are taken under the lock, so each packet gets its own number in the order of
        // assignment.
        header.sequenceNumber = imgSequenceNumber_++;
        sender = VuConn.lock();
    }
    // True even when the connection is gone: nothing is written, and the chain waits for the next
    // scheduleImageNextCapture.
    if (sender) sender->sendPacketWithType(kImagePacket, image::makePacket(header, encoded.payload));
    return true;
}

}  // namespace viewer
