#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace viewer {

// The session window's menu bar without a window: its groups and entries,
// the key equivalent of each, which groups each tab shows, the title of
// the switch that takes every key equivalent away, and the view menu's
// ticks.
//
// Key equivalents go through the same mapping as the top bar's menus
// (`YelmMenuItem::shortcutText`): entries that stand for a top-bar action
// code take that code's key and modifiers, so one keystroke means one thing
// everywhere in the window.
//
// Threads: any; no state.
struct MenuBarRules {
    enum class Group { Application, View, Interface, OperatingSystem, Session, Clipboard, FileTransfer, Window };

    // What an entry does; the window or the controller carries it out.
    enum class Handler {
        // Application menu.
        About,
        Hide,
        Quit,
        ToggleShortcuts,
        // View menu.
        AlwaysFitToWindow,
        Size100Percent,
        LowColor,
        MediumColor,
        HighColor,
        TrueColor,
        RefreshImage,
        // Interface menu.
        ShowRemoteCursor,
        ViewOnly,
        CycleMonitors,
        Fullscreen,
        // Operating-system menu.
        CtrlAltDel,
        LockWorkstation,
        BlockRemoteKeyboard,
        Blank,
        RestartShutdown,
        // Session menu.
        StartRecord,
        StartVoIP,
        TakeScreenshot,
        OpenSecureNotes,
        // Clipboard menu.
        GetRemoteClipboard,
        SendLocalClipboard,
        InsertCopiedPasswd,
        SharedClipboardDisable,
        SharedClipboardBidireccional,
        // File-transfer menu, forwarded to the file-transfer tab.
        DownloadUpload,
        SelectAll,
        Open,
        Refresh,
        UpOneLevel,
        NewFolder,
        Delete,
        Rename,
        MoveTo,
        SeeAttributes,
        // Window menu.
        Zoom,
        BringAllToFront,
        Minimize,
        // Session menu: ends the session as the window's close button does.
        Disconnect,
    };

    struct Entry {
        // The entry's name, by which ticks and states address it.
        std::string name;
        Group group;
        Handler handler;
        // The language key of its title; empty for the switch, whose title
        // follows its state (`toggleTitleKey`), and for the application
        // entries, titled by `applicationTitle`.
        std::string titleKey;
        // "Ctrl+Alt+..." as Qt's portable key-sequence text; empty for none.
        std::string shortcut;
        bool checkable = false;
    };

    // Every entry, menu by menu in menu order.
    static const std::vector<Entry>& entries();
    static const Entry* entryNamed(const std::string& name);
    static const Entry* entryFor(Handler handler);

    // The menus in menu-bar order, and the name and title key of each.
    static std::span<const Group> groups();
    static std::string groupName(Group group);
    static std::string groupTitleKey(Group group);

    // Whether the switch takes the group's key equivalents away; the
    // application and window menus keep theirs, so that the switch itself
    // can always be found again.
    static bool switchable(Group group);

    // The groups each tab item shows: the remote-desktop groups on the
    // remote desktop, the file-transfer group on the file-transfer tab,
    // neither on the other tabs. The registry tab leaves them as they are
    // (none).
    struct Groups {
        bool remoteDesktop = false;
        bool fileTransfer = false;
        bool operator==(const Groups&) const = default;
    };
    static std::optional<Groups> groupsForTab(int32_t tabItem);
    // Whether the group belongs to the remote-desktop groups.
    static bool isRemoteDesktopGroup(Group group);
    // Whether `group` is shown with `groups`; the application and window
    // menus always are.
    static bool shown(Group group, const Groups& groups);

    // Whether the desktop keeps the key combination for itself, so that a
    // menu entry never gets it: the Ctrl+Alt combinations that GNOME, KDE
    // or the X server take (Backspace and Delete with any further keys, to
    // kill the display server or log out; lock, terminal, show desktop,
    // workspaces). The entry stays in its menu without a key.
    static bool desktopTakes(const std::string& shortcut);
    // The entries a Linux desktop does not use: hiding the application and
    // bringing all its windows to the front are the window manager's.
    static bool shownOnThisDesktop(Handler handler);

    // The switch offers to disable while shortcuts are enabled.
    static std::string toggleTitleKey(bool shortcutsEnabled);

    // The application menu's titles: the text of their key with the
    // launch flavour's short name for "#viewer_type#".
    static std::string applicationTitleKey(Handler handler);
    static std::string applicationTitle(const std::string& text, const std::string& appName);

    // The view menu's ticks for the size and colour mode saved for this
    // computer (none when nothing is saved): every checkable entry, ticked
    // or not. The colour entries follow the colour level of the options
    // grid, so both image qualities of a level tick its entry.
    static std::vector<std::pair<std::string, bool>> viewTicks(std::optional<int64_t> savedSize,
                                                               std::optional<int32_t> savedColorMode);
};

}  // namespace viewer
