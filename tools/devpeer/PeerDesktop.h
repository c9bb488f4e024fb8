#pragma once

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fixtures/FakeAgent.h"
#include "fixtures/screen/ScreenBlockEncoder.h"
#include "platform/MainQueue.h"
#include "platform/Timer.h"

namespace devpeer {

// The development agent's desktop: two monitors side by side, each a
// desktop-like picture with a square that walks to the right twice a
// second. What the technician does shows on it: a pointer where the mouse
// is, a ring where it last clicked, the text typed, and the text on the
// agent's clipboard, which the technician's copies set and which is handed
// back to the viewer with a mark (the echo).
//
// The screen goes to the viewer as image packets of the tiles that changed
// since the last packet, so the old square is overwritten by the background
// it hid.
//
// Threads: the main queue only. `receive` is handed the viewer's packets
// there (the caller moves them off the network thread).
class PeerDesktop {
public:
    static constexpr uint32_t kWidth = 800;
    static constexpr uint32_t kHeight = 500;
    static constexpr int kSquare = 24;
    static constexpr int kSquareStep = 16;
    static constexpr int kSquareTop = 380;
    static constexpr int kTile = 100;
    static constexpr auto kStepInterval = std::chrono::milliseconds(500);
    // Typed text and clipboard text kept for the picture.
    static constexpr size_t kMaxShownText = 60;
    // Added to the clipboard text the agent hands back; a text that carries
    // it is not echoed again, so the two clipboards cannot ping-pong.
    static constexpr const char* kEchoMark = " (echoed by the development peer)";

    explicit PeerDesktop(std::shared_ptr<fixtures::FakeAgent> agent);

    // Once the session is ready: sends the monitors and the whole picture,
    // and starts the square, for the agent's viewer of now only (a viewer
    // after it gets nothing until the desktop is started again).
    void start(platform::MainQueue& main);
    void stop();

    // One packet of the viewer's: input records, clipboard records and
    // requests, monitor changes; other types are not the desktop's.
    void receive(uint32_t type, const noxa::Bytes& data);

    // What the desktop shows now (top row first), and what it drew from the
    // technician's input.
    const QImage& picture() const { return frame_; }
    int squareLeft() const { return squareX_; }
    std::optional<QPoint> pointer() const { return pointer_; }
    std::optional<QPoint> lastClick() const { return click_; }
    const std::string& typed() const { return typed_; }
    const std::string& clipboardText() const { return clipboard_; }
    size_t currentMonitor() const { return monitor_; }

private:
    void step();
    void control(const noxa::Bytes& data);
    void mouse(uint32_t flags, uint32_t value);
    void key(uint8_t kind, uint32_t flags, uint32_t value, uint32_t data);
    void clipboardRecord(const noxa::Bytes& data);
    void sendClipboard();
    void switchMonitor(const noxa::Bytes& data);
    // Draws the current state and sends the tiles that differ from what
    // the viewer has; `whole` sends every tile.
    void redraw(bool whole);
    QImage compose() const;
    void sendTile(const QImage& frame, int left, int top, int width, int height);
    void send(uint32_t type, noxa::ByteView data);

    const std::shared_ptr<fixtures::FakeAgent> agent_;
    test::screen::ImageStream stream_{kWidth, kHeight};
    QImage backgrounds_[2];
    QImage frame_;
    size_t monitor_ = 0;
    int squareX_ = 0;
    std::optional<QPoint> pointer_;
    std::optional<QPoint> click_;
    std::string typed_;
    std::string clipboard_;
    bool shift_ = false;
    bool started_ = false;
    size_t viewer_ = 0;
    platform::Timer timer_;
};

}  // namespace devpeer
