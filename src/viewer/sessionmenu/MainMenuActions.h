#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

// What the session window does with a chosen main-menu action code.
enum class MainMenuHandler {
    // Dropped without a word: unknown codes.
    None,
    // A tab button; the tab handling opens it.
    Tab,
    // The entry only opens a submenu.
    Title,
    // The entry exists in the menus, but the window does nothing for it.
    NoAction,

    // Codes with a handler of their own.
    CtrlAltDel,
    EmergencyRestart,
    RestartPanel,
    VoipCall,
    PortForwardList,
    SecureNotes,
    SubmitFeedback,
    VideoChat,
    RemoteAudio,
    RemoteAudioEndpoint,
    ShowRemoteCursor,
    ViewOnly,
    KeyboardBlock,
    Screenshot,
    EnableKeyboardMapping,
    AddToMyPCs,
    RequestAdminRights,
    ShareSession,
    DisconnectSession,
    AdvancedOptions,
    GetRemoteClipboard,
    SendClipboard,
    InsertCopiedPassword,
    BlankScreen,
    RemotePrinting,
    SaveDefaultClipboardMode,
    KeyboardMappingMode,

    // The chain for every other code, asked in this order (see `kChain`).
    BinaryPreference,
    Size,
    Color,
    ClipboardMode,
    ClearClipboardOnEnd,
    InactivityTimeout,
    StartSessionTab,
    InactivityTimeoutDefault,

    // What no handler takes and the session's command controller performs
    // itself, with the value 1.
    SessionCommand,
};

// The main menu's action codes and what each one does, apart from the
// window: which handler takes a code, and the values the settings handlers
// derive from it. A code is at once a menu item's tag, its model's type and
// the key of its title and key equivalent (those texts belong to
// `YelmMenuItemModel`).
//
// Threads: any; no state.
struct MainMenuActions {
    // The handlers that codes without one of their own go through, first
    // taker wins.
    static constexpr std::array<MainMenuHandler, 8> kChain{
        MainMenuHandler::BinaryPreference,
        MainMenuHandler::Size,
        MainMenuHandler::Color,
        MainMenuHandler::ClipboardMode,
        MainMenuHandler::ClearClipboardOnEnd,
        MainMenuHandler::InactivityTimeout,
        MainMenuHandler::StartSessionTab,
        MainMenuHandler::InactivityTimeoutDefault,
    };

    // The handler of a code: its own, else the first of the chain that
    // accepts it, else the command controller's for the codes it performs,
    // else `None`.
    static MainMenuHandler handlerFor(int64_t code);
    // Whether a handler of the chain accepts the code.
    static bool accepts(MainMenuHandler chainHandler, int64_t code);
    // Every code the menus carry, ascending.
    static const std::vector<int64_t>& codes();
    // A name for log lines.
    static const char* nameOf(MainMenuHandler handler);

    // Remote screen sizes 4352 to 4360: the scale in tenths of the remote
    // size that the agent is asked for, and whether the view fits the
    // window (always-fit only).
    struct Size {
        uint32_t scale;
        bool fitToWindow;
    };
    static std::optional<Size> sizeForCode(int64_t code);
    // The size that applies when none is saved: always fit.
    static constexpr int64_t kDefaultSize = 4360;

    // Colour entries 4368 to 4372: the colour level, 0 grey to 4 true
    // colour.
    static std::optional<uint32_t> colorLevelForCode(int64_t code);

    // Shared-clipboard entries 4928 to 4931: the mode 0 off, 1 local to
    // remote, 2 remote to local, 3 both ways.
    static std::optional<int64_t> clipboardModeForCode(int64_t code);

    // Clear-clipboard-at-end entries 4944 to 4947 are saved as the code.
    static std::optional<int64_t> clearClipboardOnEndForCode(int64_t code);

    // Inactivity entries 848 to 855: the time-out in minutes, 0 for off.
    static std::optional<int64_t> inactivityMinutesForCode(int64_t code);

    // Start-tab entries 800 to 804 are saved as the code.
    static std::optional<int64_t> startTabForCode(int64_t code);

    // Keyboard-mapping entries: 5008 the macOS keyboard (1), 5009 the
    // Windows keyboard (2).
    static std::optional<int64_t> keyboardMappingModeForCode(int64_t code);

    // The on/off preferences (48, 49, 54, 55) are stored by the viewer
    // preferences under keys of their own; 48 also moves the window and 56
    // only opens the shortcuts page.
    static constexpr int64_t kAlwaysOnTop = 48;
    static constexpr int64_t kShortcuts = 56;
};

}  // namespace viewer
