#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace viewer {

// The session window's decisions around remote system commands, without a
// window: which restart or shut-down alert an index asks for and what it
// sends, what the session hub is told before the computer goes away,
// whether entering the remote desktop needs administrator rights first,
// and the key records of the Windows key combinations.
//
// Threads: any; no state.
struct SystemCommandRules {
    // The restart and shut-down alerts by index: 0 emergency restart,
    // 1 restart and reconnect, 2 safe mode, 3 shut down; any other index
    // asks for a restart and reconnect with no message.
    struct RestartAlert {
        // Empty for an index outside the table.
        std::string messageKey;
        uint32_t code = 0;
    };
    static RestartAlert restartAlertFor(int64_t index);

    // The alert's informative text: the command's message, and the
    // encrypted-disk warning after a blank line when the remote disk is
    // encrypted.
    static std::string restartAlertText(const std::string& message, bool encryptedDisk,
                                        const std::string& encryptedDiskWarning);

    // What the session hub is told before a confirmed command leaves, so
    // that the disconnection it causes is expected.
    enum class ExpectedEnd { None, EmergencyRestart, Shutdown, SafeMode };
    static ExpectedEnd expectedEndFor(uint32_t code);

    // Entering the remote desktop with the rights the session knows of.
    struct RightsFacts {
        bool requestedPrivileges = false;
        bool userHasAdmin = false;
        bool uacEnabled = false;
    };
    struct EnterDecision {
        // The remote desktop may be entered now; otherwise the window asks
        // whether to request administrator rights and the answer decides.
        bool enter = true;
        // Administrator rights count as settled from now on.
        bool settleRights = false;
    };
    static EnterDecision checkForExtendedPrevileges(const RightsFacts& facts);
    // Blocking the remote user's input needs rights the remote user lacks
    // under User Account Control.
    static bool keyboardBlockNeedsRights(bool userHasAdmin, bool uacEnabled);

    // One key record: its flags (1 key down, 3 key up, both as extended
    // keys) and the Windows virtual-key code.
    struct KeyRecord {
        uint32_t flags;
        uint32_t virtualKey;
        bool operator==(const KeyRecord&) const = default;
    };
    // The Start menu (Windows key), the charms (Windows+C) and the
    // power-user menu (Windows+X). The letter goes down without a release
    // record of its own: three records, not four.
    static std::span<const KeyRecord> winStart();
    static std::span<const KeyRecord> winCharm();
    static std::span<const KeyRecord> winAdvanced();
};

}  // namespace viewer
