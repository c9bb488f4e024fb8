#pragma once

#include <cstdint>
#include <memory>

#include "noxautils/Bytes.h"
#include "viewer/admin/WTSController.h"

namespace viewer {

class Viewer;

// The remote computer's terminal sessions as the hub keeps them: the
// controller is made at the first of their packets and kept for the
// window's life, with the session window as the controller reaches it (the
// connection of the moment, the switching notice, the console user's
// report).
//
// Threads: main thread only.
class TerminalSessions {
public:
    void process(const std::weak_ptr<Viewer>& hub, uint32_t type, noxa::ByteView data);
    // None before the first packet.
    std::shared_ptr<WTSController> controller() const { return controller_; }

private:
    // The controller holds the window weakly; this keeps both.
    std::shared_ptr<WTSSessionWindow> window_;
    std::shared_ptr<WTSController> controller_;
};

}  // namespace viewer
