#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Locked.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/sessionmenu/YelmActionDispatcher.h"

namespace viewer {

// The session window's sender of remote system commands: every command the
// window itself sends (Ctrl+Alt+Del, lock, blank screen, remote printing,
// restart and shut-down, administrator rights) leaves here as one packet 8.
// Only the blank-screen command carries its text; every other code goes in
// the short record and any text given with it is dropped.
//
// It also performs the few top-bar actions that no window handler takes
// (20 lock, 21 Ctrl+Alt+Del, 288 blank screen) and the remote-printing
// switch, announcing each to the action dispatcher before and after.
//
// Threads: the commands and actions run on the main thread; the connection
// may be set from any thread.
class YelmSessionCommandController {
public:
    // Top-bar action codes it knows.
    static constexpr int64_t kLockAction = 20;
    static constexpr int64_t kCtrlAltDelAction = 21;
    static constexpr int64_t kBlankScreenAction = 288;
    static constexpr int64_t kRemotePrintingAction = 310;

    // The dispatcher outlives the controller (both belong to the window).
    explicit YelmSessionCommandController(YelmMainMenuItemActionDispatcher* dispatcher) : dispatcher_(dispatcher) {}

    // Commands go nowhere until the connection is set.
    void setConnection(std::shared_ptr<PacketSender> connection) { connection_.set(std::move(connection)); }
    std::shared_ptr<PacketSender> connection() const { return connection_.get(); }

    // A command without text.
    void executeCommand(uint32_t code);
    // The blank-screen command turns the remote monitor off when
    // `selection` is true and on when false; other codes carry no text.
    void executeCommand(uint32_t code, bool selection);
    // The record form the code travels in decides whether `text` goes.
    void executeCommand(uint32_t code, const std::optional<std::string>& text);

    static bool useExtendedHeaderForCommand(uint32_t code);
    // The record as `executeCommand` would send it.
    static noxa::Bytes recordFor(uint32_t code, const std::optional<std::string>& text);

    static bool canPerformActionWithType(int64_t type);
    void performActionWithType(int64_t type) { performActionWithType(type, false); }
    void performActionWithType(int64_t type, bool value);

private:
    void send(noxa::Bytes record);

    YelmMainMenuItemActionDispatcher* const dispatcher_;
    platform::Locked<std::shared_ptr<PacketSender>> connection_;
};

}  // namespace viewer
