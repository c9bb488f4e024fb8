/*
 * Plays the development agent's screen: it builds two side-by-side monitor pictures, draws the
 * shown monitor with the technician's pointer, last click, typed text and clipboard text on top,
 * and streams the tiles that changed as image packets. `start` must run first, because until then
 * `redraw` only updates state. `start` resets the image stream, sends the monitors document and a
 * whole picture, then drives `step` from a timer. The viewer's packets enter through `receive`,
 * which routes input records, clipboard traffic and monitor changes to handlers that change the
 * state and call `redraw`. `frame_` holds the last picture sent, so each redraw compares against
 * it tile by tile.
 */
#include "PeerDesktop.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cstring>

#include "fixtures/screen/MonitorsEncoder.h"
#include "viewer/clipboard/ClipboardManager.h"
#include "viewer/clipboard/ClipboardRecord.h"
#include "viewer/feature/ControlPacket.h"
#include "viewer/input/ControlRecords.h"
#include "viewer/screen/MonitorsModel.h"
#include "viewer/screen/MonitorsReceiver.h"
#include "viewer/screen/ScreenSession.h"

namespace devpeer {

namespace {

// One monitor as the monitors document announces it: its id, its name, its device string (which
// `switchMonitor` matches byte for byte) and its left edge in the virtual desktop.
struct PeerMonitor {
    const char* id;
    const char* name;
    const char* device;
    int offsetX;
};
// Side by side, the first the primary one.
constexpr PeerMonitor kMonitors[2] = {{"0", "Monitor 1", "\\\\.\\DISPLAY1", 0},
                                      {"1", "Monitor 2", "\\\\.\\DISPLAY2", int(PeerDesktop::kWidth)}};
// Width of the virtual desktop that spans both monitors, 1600 pixels; absolute mouse positions
// flagged for the whole desktop scale to it.
constexpr int kDesktopWidth = 2 * int(PeerDesktop::kWidth);

// Windows virtual keys the peer interprets.
constexpr uint32_t kBackKey = 0x08;
constexpr uint32_t kReturnKey = 0x0D;
constexpr uint32_t kShiftKey = 0x10;
// Shift is tracked from the generic key and from both sided keys, so either shift key capitalises
// letters.
constexpr uint32_t kLeftShiftKey = 0xA0;
constexpr uint32_t kRightShiftKey = 0xA1;

// The fixtures' desktop picture (bottom row first) as a top-down image.
QImage backgroundOf(uint32_t seed) {
    const test::screen::Picture picture =
        test::screen::desktopPicture(PeerDesktop::kWidth, PeerDesktop::kHeight, seed);
    QImage image(int(picture.width), int(picture.height), QImage::Format_RGB32);
    for (uint32_t row = 0; row < picture.height; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(picture.height - 1 - row)));
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.at(uint64_t(row) * picture.width + x);
            // Only the first three bytes of each pixel are read, as red, green and blue; qRgb
            // makes the pixel opaque.
            line[x] = qRgb(p[0], p[1], p[2]);
        }
    }
    return image;
}

// Drops bytes from the front so the newest text stays visible: a 75-byte text loses its first 15
// bytes.
void keepTail(std::string& text) {
    if (text.size() > PeerDesktop::kMaxShownText) text.erase(0, text.size() - PeerDesktop::kMaxShownText);
}

// Encodes one code point in one, two or three UTF-8 bytes; for example 0xE9 gives 0xC0|3 = 0xC3,
// then 0x80|0x29 = 0xA9.
void appendUtf8(std::string& text, char32_t unit) {
    if (unit < 0x80) {
        text += char(unit);
    } else if (unit < 0x800) {
        text += char(0xC0 | (unit >> 6));
        text += char(0x80 | (unit & 0x3F));
    } else {
        text += char(0xE0 | (unit >> 12));
        text += char(0x80 | ((unit >> 6) & 0x3F));
        text += char(0x80 | (unit & 0x3F));
    }
}

// Removes one UTF-8 character by popping trailing continuation bytes (10xxxxxx) and then the lead
// byte, so for 0xC3 0xA9 the 0xA9 goes first, then the 0xC3; empty text stays empty.
void eraseLastCharacter(std::string& text) {
    while (!text.empty() && (uint8_t(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
}

}  // namespace

// Each monitor gets a background from a different fixture seed, so switching monitors visibly
// changes the picture.
PeerDesktop::PeerDesktop(std::shared_ptr<fixtures::FakeAgent> agent) : agent_(std::move(agent)) {
    backgrounds_[0] = backgroundOf(1);
    backgrounds_[1] = backgroundOf(7);
}

void PeerDesktop::start(platform::MainQueue& main) {
    // Cancelling first means a second `start` does not leave two timers stepping the square.
    timer_.cancel();
    viewer_ = agent_->viewers();
    // A new session's picture starts afresh.
    stream_ = test::screen::ImageStream{kWidth, kHeight};
    // A null `frame_` makes `redraw` treat every tile as changed.
    frame_ = QImage();
    std::vector<test::screen::MonitorSpec> specs;
    for (const PeerMonitor& m : kMonitors) {
        // Sizes and offsets go into the document as decimal text, and only the first monitor,
        // compared by address, is flagged primary.
        specs.push_back({m.id, m.name, m.device, std::to_string(kWidth), std::to_string(kHeight),
                         std::to_string(m.offsetX), "0", &m == &kMonitors[0], {}});
    }
    send(viewer::MonitorsModel::kMonitorsPacket, noxa::bytesOf(test::screen::monitorsDocument(specs)));
    started_ = true;
    redraw(true);
    // The callback captures `this`, and `step` runs every 500 ms until `stop` or the next `start`
    // cancels the timer.
    timer_ = main.every(kStepInterval, [this] { step(); });
}

void PeerDesktop::stop() { timer_.cancel(); }

void PeerDesktop::send(uint32_t type, noxa::ByteView data) { agent_->sendTo(viewer_, type, data); }

void PeerDesktop::receive(uint32_t type, const noxa::Bytes& data) {
    // Any other packet type is ignored.
    switch (type) {
    case viewer::kControlPacket: control(data); break;
    case viewer::ClipboardManager::kRecordPacket: clipboardRecord(data); break;
    case viewer::ClipboardManager::kRequestPacket: sendClipboard(); break;
    case viewer::MonitorsModel::kMonitorChangePacket: switchMonitor(data); break;
    default: break;
    }
}

// Moves the square 16 pixels right and wraps it to 0 when it would cross the right edge: left 768
// still fits (768 + 24 = 792), but 784 would end at 808, so the square restarts at 0.
void PeerDesktop::step() {
    squareX_ += kSquareStep;
    if (squareX_ + kSquare > int(kWidth)) squareX_ = 0;
    redraw(false);
}

void PeerDesktop::control(const noxa::Bytes& data) {
    using viewer::ControlRecord;
    // Records are fixed-size and read back to back; a trailing partial record is ignored, and an
    // undecodable one is skipped without stopping the rest.
    for (size_t at = 0; at + ControlRecord::kSize <= data.size(); at += ControlRecord::kSize) {
        const auto record = ControlRecord::decode(noxa::ByteView(data).subspan(at, ControlRecord::kSize));
        if (!record) continue;
        if (record->kind == ControlRecord::kMouse) mouse(record->flags, record->value);
        if (record->kind == ControlRecord::kKey || record->kind == ControlRecord::kUnicodeKey) {
            key(record->kind, record->flags, record->value, record->data);
        }
    }
    // One redraw after all the records, so a packet full of moves sends at most one round of
    // tiles.
    redraw(false);
}

void PeerDesktop::mouse(uint32_t flags, uint32_t value) {
    namespace MouseFlags = viewer::MouseFlags;
    // Only absolute moves place the pointer; relative moves leave it where it was, or unknown.
    if (flags & MouseFlags::kAbsolute) {
        // 0..65535 across the monitor shown, or across the whole desktop.
        const double x = double(value & 0xFFFF) / 65535.0;
        const double y = double(value >> 16) / 65535.0;
        const bool desktop = (flags & MouseFlags::kVirtualDesk) != 0;
        // With the virtual-desk flag the position spans both monitors and is shifted by the shown
        // monitor's offset: x = 1.0 on monitor 2 gives 1600 − 800 = 800. A point on the other
        // monitor clamps to −1 or 800, just past the left or right edge.
        const int left = desktop ? int(x * kDesktopWidth) - kMonitors[monitor_].offsetX : int(x * kWidth);
        pointer_ = QPoint(std::clamp(left, -1, int(kWidth)), std::clamp(int(y * kHeight), 0, int(kHeight) - 1));
    }
    // A press of any button records a click only once an absolute move has placed the pointer, and
    // the ring goes at the pointer's position.
    if (pointer_ && (flags & (MouseFlags::kLeftDown | MouseFlags::kRightDown | MouseFlags::kMiddleDown))) {
        click_ = pointer_;
    }
}

void PeerDesktop::key(uint8_t kind, uint32_t flags, uint32_t value, uint32_t data) {
    using viewer::ControlRecord;
    // Unicode records carry the character in `data` and act on presses only; other key records
    // carry a Windows virtual key in `value`.
    const bool up = (flags & ControlRecord::kKeyUp) != 0;
    if (kind == ControlRecord::kUnicodeKey) {
        if (up) return;
        // Backspace or 0x7F erases one character, and Return clears the line instead of starting a
        // new one.
        if (data == kBackKey || data == 0x7F) {
            eraseLastCharacter(typed_);
        } else if (data == kReturnKey) {
            typed_.clear();
        } else if (data >= 0x20 && (data < 0xD800 || data > 0xDFFF)) {
            appendUtf8(typed_, char32_t(data));
        }
    } else if (value == kShiftKey || value == kLeftShiftKey || value == kRightShiftKey) {
        // Holds the last down or up of any shift key; only letter keys below read it.
        shift_ = !up;
    } else if (!up) {
        if (value == kBackKey) {
            eraseLastCharacter(typed_);
        } else if (value == kReturnKey) {
            typed_.clear();
        } else if (value == 0x20 || (value >= '0' && value <= '9')) {
            typed_ += char(value);
        } else if (value >= 'A' && value <= 'Z') {
            typed_ += char(shift_ ? value : value - 'A' + 'a');
        }
    }
    // Runs after every key record, releases included, so `typed_` is never left longer than
    // kMaxShownText bytes.
    keepTail(typed_);
}

void PeerDesktop::clipboardRecord(const noxa::Bytes& data) {
    // Records that fail to decode or are not text are dropped and leave the picture unchanged.
    const viewer::DecodedClipboardRecord record = viewer::decodeClipboardRecord(data);
    if (record.error != viewer::ClipboardRecordError::None) return;
    if (record.header.format != uint32_t(viewer::ClipboardType::Text)) return;
    std::string text(record.payload.begin(), record.payload.end());
    // A text with the mark anywhere in it is only shown. A fresh text is drawn without the mark,
    // then marked and sent back, so the picture shows it marked only at the next redraw.
    const bool echoed = text.find(kEchoMark) != std::string::npos;
    clipboard_ = std::move(text);
    redraw(false);
    if (!echoed) {
        clipboard_ += kEchoMark;
        sendClipboard();
    }
}

void PeerDesktop::sendClipboard() {
    // Nothing copied here yet: the technician's clipboard stays as it is.
    if (clipboard_.empty()) return;
    // The agent's text goes to the viewer as a text record under the same packet type the viewer
    // uses to ask for it.
    send(viewer::ClipboardManager::kRequestPacket,
                 viewer::encodeClipboardRecord(uint32_t(viewer::ClipboardType::Text), noxa::bytesOf(clipboard_), true));
}

void PeerDesktop::switchMonitor(const noxa::Bytes& data) {
    // Trailing NUL bytes are stripped so the name compares equal to the monitor list's device
    // strings.
    std::string device(data.begin(), data.end());
    while (!device.empty() && device.back() == '\0') device.pop_back();
    for (size_t i = 0; i < std::size(kMonitors); ++i) {
        if (device != kMonitors[i].device) continue;
        // A known device is acknowledged before the switch. Pointer and click are cleared because
        // their coordinates belonged to the other monitor, and every tile is resent.
        send(viewer::MonitorsReceiver::kMonitorAckPacket, noxa::bytesOf(test::screen::monitorAck(device)));
        monitor_ = i;
        pointer_.reset();
        click_.reset();
        redraw(true);
        return;
    }
    // An unknown device gets a negative acknowledgement, and the shown monitor stays as it was.
    send(viewer::MonitorsReceiver::kMonitorAckPacket,
                 noxa::bytesOf(test::screen::monitorAck(device, false)));
}

QImage PeerDesktop::compose() const {
    // Draws on a copy so the stored background stays clean for the next frame.
    QImage frame = backgrounds_[monitor_].copy();
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);

    // Each label is a dark, partly transparent bar 26 pixels tall, with a 12-pixel margin on both
    // sides and its text left-aligned inside.
    const auto label = [&](int top, const QString& text) {
        const QRect box(12, top, int(kWidth) - 24, 26);
        painter.fillRect(box, QColor(20, 24, 32, 200));
        painter.setPen(Qt::white);
        painter.drawText(box.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    };
    label(12, QString("Development peer \u2014 %1 of 2").arg(kMonitors[monitor_].name));
    // The typed and clipboard bars sit 76 and 42 pixels above the bottom edge, below the square's
    // row at 380.
    label(int(kHeight) - 76, "Typed: " + QString::fromStdString(typed_));
    label(int(kHeight) - 42, "Clipboard: " + QString::fromStdString(clipboard_));

    painter.fillRect(QRect(squareX_, kSquareTop, kSquare, kSquare), QColor(0x2f, 0x80, 0xed));

    // The ring is drawn before the arrow, so the arrow stays on top when the click and the pointer
    // coincide.
    if (click_) {
        painter.setPen(QPen(QColor(230, 40, 40), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(*click_, 10, 10);
    }
    if (pointer_) {
        // An arrow with its tip on the position.
        const QPoint tip = *pointer_;
        // The offsets trace an arrow pointing up and left, 20 pixels tall, with its first point at
        // the tip.
        const QPolygon arrow({tip, tip + QPoint(0, 17), tip + QPoint(4, 13), tip + QPoint(7, 20),
                              tip + QPoint(10, 19), tip + QPoint(7, 12), tip + QPoint(12, 12)});
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        painter.drawPolygon(arrow);
    }
    return frame;
}

void PeerDesktop::redraw(bool whole) {
    // Before the session is ready only the state changes; the first
    // picture sends it all.
    if (!started_) return;
    QImage frame = compose();
    // Splits the 800×500 picture into 100-pixel tiles, 8 across and 5 down; the min calls shrink
    // edge tiles if a size is not a multiple of 100.
    for (int top = 0; top < int(kHeight); top += kTile) {
        for (int left = 0; left < int(kWidth); left += kTile) {
            const int width = std::min(kTile, int(kWidth) - left);
            const int height = std::min(kTile, int(kHeight) - top);
            bool changed = whole || frame_.isNull();
            for (int row = top; !changed && row < top + height; ++row) {
                // Compares each tile row byte for byte at 4 bytes a pixel, which relies on both
                // images being Format_RGB32 of the same size; the first differing row ends the
                // loop.
                changed = std::memcmp(frame.constScanLine(row) + 4 * left, frame_.constScanLine(row) + 4 * left,
                                      size_t(4 * width)) != 0;
            }
            if (changed) sendTile(frame, left, top, width, height);
        }
    }
    // The composed frame becomes the reference for the next comparison even when no tile was sent.
    frame_ = std::move(frame);
}

void PeerDesktop::sendTile(const QImage& frame, int left, int top, int width, int height) {
    // A block's rows go bottom row first, and its y counts from the
    // picture's bottom edge.
    test::screen::Picture block{uint32_t(width), uint32_t(height), noxa::Bytes(size_t(width) * height * 4)};
    for (int row = 0; row < height; ++row) {
        // Reads the tile's rows from the bottom up, flipping them into the bottom-first order the
        // block uses.
        const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(top + height - 1 - row)) + left;
        for (int x = 0; x < width; ++x) {
            uint8_t* p = block.pixels.data() + 4 * (size_t(row) * width + x);
            p[0] = uint8_t(qRed(line[x]));
            p[1] = uint8_t(qGreen(line[x]));
            p[2] = uint8_t(qBlue(line[x]));
            // Every pixel of the block is sent fully opaque.
            p[3] = 255;
        }
    }
    // Turns the top-based y into a bottom-based one: a tile at top 0 that is 100 tall has bottom
    // 400.
    const uint32_t bottom = kHeight - uint32_t(top + height);
    send(viewer::ScreenSession::kImagePacket,
                 stream_.packet(uint32_t(left), bottom, uint32_t(width), uint32_t(height), viewer::image::kFormatRLE24,
                                true, test::screen::encodeRLE24(block)));
}

}  // namespace devpeer
