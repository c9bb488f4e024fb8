#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "noxautils/Bytes.h"
#include "platform/InputInjector.h"
#include "viewer/input/ControlRecords.h"

namespace viewer {

// Carries out on the technician's computer the control records the remote
// user sends while the technician shares his screen with control: keys
// through the Windows-to-Mac key map and the one Mac-to-X11 key table,
// mouse positions scaled onto the shared screen, wheel steps, the caps-lock
// state. Records are always checked (so the receive counter follows the
// agent's), but injected only while control is allowed and the injector is
// available; otherwise they are dropped.
//
// Threads: `ProcessControlPacket` one packet at a time on "rd_sharing",
// which owns the reader and the receive-side state; the control switch and
// the shared screen are set from any thread (atomic, and under `mutex_`).
class ControlInjector {
public:
    // Where the shared screen lies on the local desktop, in pixels.
    struct SharedScreen {
        int32_t offsetX = 0;
        int32_t offsetY = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    // The wheel step in pixels: 32 × the scroll scaling, 32 without one.
    static constexpr int32_t kWheelStep = 32;

    // `portugueseLayout` tells, on each key, whether the local keyboard
    // layout is the Portuguese one (whose punctuation keys differ); none:
    // never.
    explicit ControlInjector(std::shared_ptr<platform::InputInjector> injector,
                             std::function<bool()> portugueseLayout = {});

    // Sharing with control starts (true) or ends (false).
    void setControlAllowed(bool allowed);
    bool controlAllowed() const { return allowed_; }
    void setSharedScreen(SharedScreen screen);
    bool isAvailable() const { return injector_ && injector_->isAvailable(); }

    // The payload of one packet 2 from the agent.
    void ProcessControlPacket(noxa::ByteView payload);

    // The Mac key code of a Windows virtual-key code, or -1.
    static int MapWindowsKeyCodeToMacCode(uint32_t virtualKey, bool portuguese);

    uint32_t receiveCounter() const { return reader_.receiveCounter(); }

private:
    void injectKey(const ControlRecord& record);
    void injectCapsState(bool on);
    void injectMouse(const ControlRecord& record);
    // A key by its Mac key code, if the local keyboard has it.
    void postMacKey(uint16_t macCode, bool pressed);

    const std::shared_ptr<platform::InputInjector> injector_;
    const std::function<bool()> portugueseLayout_;
    std::atomic<bool> allowed_{false};
    mutable std::mutex mutex_;  // guards screen_
    SharedScreen screen_;

    // Owned by "rd_sharing".
    ControlRecordReader reader_;
    bool ctrlDown = false;
    bool isCaps = false;
    bool firstCaps = false;
    // The caps-lock state this side last set on the local keyboard.
    bool injectedCaps_ = false;
    bool MouseLeftButtonDown = false;
    bool MouseRightButtonDown = false;
    bool MouseMiddleButtonDown = false;
};

}  // namespace viewer
