/*
 * Holds the session window's menu-bar table and the rules read from it. `makeEntries` builds the
 * entry list once, the first time `entries` is called. Lookups by name or handler search that
 * list. The group helpers give each menu's order, name, title key and whether a tab shows it.
 * Entries tied to a top-bar action code take their title key and key text from that code, so the
 * menu bar and the top bar agree. `desktopTakes` and `shownOnThisDesktop` decide what the Linux
 * desktop keeps for itself, and `viewTicks` turns the saved size and colour mode into view-menu
 * ticks.
 */
#include "viewer/app/sessionwindow/MenuBarRules.h"

#include <array>

#include "viewer/app/sessionwindow/SessionWindowRules.h"
#include "viewer/screen/AdvancedOptionsModel.h"
#include "viewer/sessionmenu/MainMenuActions.h"
#include "viewer/sessionmenu/YelmMenuItem.h"

namespace viewer {

namespace {

using G = MenuBarRules::Group;
using H = MenuBarRules::Handler;

// The order here is the menu bar's order, because `groups()` returns a span over this array
// unchanged.
constexpr std::array<G, 8> kGroups{G::Application, G::View,      G::Interface,    G::OperatingSystem,
                                   G::Session,     G::Clipboard, G::FileTransfer, G::Window};

// The key and modifiers of a top-bar action code, and its title key.
std::string codeShortcut(int64_t code) {
    // The key comes from the code's item model and the modifiers from the code's type, the same
    // pair the top bar's menus pass to `shortcutText`. The resulting text is therefore the top
    // bar's shortcut for that code.
    return YelmMenuItem::shortcutText(YelmMenuItemModel(code).keyEquivalent(),
                                      YelmMenuItem::keyEquivalentModifierMaskForType(code));
}
// A code with no title key gives an empty key rather than failing.
std::string codeTitleKey(int64_t code) { return YelmMenuItemModel::titleKeyForType(code).value_or(""); }

// Keys for entries that have no top-bar code; none of them is taken by a
// code's key with the same modifiers.
std::string own(const std::string& key, uint32_t modifiers = kYelmKeyCommand) {
    // With no second argument the key carries only the command modifier, so `own("h")` is the
    // command modifier plus H.
    return YelmMenuItem::shortcutText(key, modifiers);
}

// Within each menu the entries are listed in display order. The last field marks checkable
// entries: the size and colour entries, block input and blank screen. Entries of the application
// and window menus with an empty shortcut get no key.
std::vector<MenuBarRules::Entry> makeEntries() {
    // Names are looked up by exact string, so a name here must match the one used for ticks and
    // states, including spellings such as "bidireccional".
    return {
        {"about_noxa_viewer", G::Application, H::About, "", "", false},
        {"hide_noxa_viewer", G::Application, H::Hide, "", own("h"), false},
        {"enable_disable_shortcuts", G::Application, H::ToggleShortcuts, "", own("z"), false},
        {"quitNoxaViewerMenuItem", G::Application, H::Quit, "", own("q"), false},

        {"always_fit_window_shortcut", G::View, H::AlwaysFitToWindow, codeTitleKey(4360), codeShortcut(4360), true},
        {"size_100_percent_shortcut", G::View, H::Size100Percent, codeTitleKey(4354), own("0"), true},
        {"low_color_shortcut", G::View, H::LowColor, codeTitleKey(4369), codeShortcut(4369), true},
        {"medium_color_shortcut", G::View, H::MediumColor, codeTitleKey(4370), codeShortcut(4370), true},
        {"high_color_shortcut", G::View, H::HighColor, codeTitleKey(4371), codeShortcut(4371), true},
        {"true_color_shortcut", G::View, H::TrueColor, codeTitleKey(4372), codeShortcut(4372), true},
        {"refresh_image_shortcut", G::View, H::RefreshImage, "refresh_image", own("r"), false},

        {"show_remote_cursor_shortcut", G::Interface, H::ShowRemoteCursor, "show_remote_Cursor", codeShortcut(275),
         false},
        {"view_only_shortcut", G::Interface, H::ViewOnly, "view_only", codeShortcut(276), false},
        {"cycle_monitors_shortcut", G::Interface, H::CycleMonitors, "shortcuts.cycle_monitors", own("y"), false},
        {"fullscreen_shortcut", G::Interface, H::Fullscreen, "full_screen", codeShortcut(20), false},

        {"ctrl_alt_del_shortcut", G::OperatingSystem, H::CtrlAltDel, "ctrlaltdel", codeShortcut(21), false},
        {"lock_os_shortcut", G::OperatingSystem, H::LockWorkstation, "lock_device", own("l"), false},
        {"block_input_shortcut", G::OperatingSystem, H::BlockRemoteKeyboard, "block_remote_input", codeShortcut(289),
         true},
        {"blank_screen_shortcut", G::OperatingSystem, H::Blank, "blank_screen", codeShortcut(288), true},
        {"restart_shutdown_shortcut", G::OperatingSystem, H::RestartShutdown, "restartshutdown", own("R"), false},

        {"record_video_shortcut", G::Session, H::StartRecord, "start_recording", own("e"), false},
        {"start_voip_shortcut", G::Session, H::StartVoIP, "start_voip_call", own("k"), false},
        {"take_screenshot_shortcut", G::Session, H::TakeScreenshot, codeTitleKey(305), codeShortcut(305), false},
        {"open_secure_notes_shortcut", G::Session, H::OpenSecureNotes, codeTitleKey(37), codeShortcut(37), false},
        {"disconnect_shortcut", G::Session, H::Disconnect, "disconnect", "", false},

        {"get_remote_clipboard_shortcut", G::Clipboard, H::GetRemoteClipboard, "get_clipboard", codeShortcut(4912),
         false},
        {"send_local_clipboard_shortcut", G::Clipboard, H::SendLocalClipboard, "send_clipboard", codeShortcut(4913),
         false},
        {"insert_copied_passwd_shortcut", G::Clipboard, H::InsertCopiedPasswd, "insert_copied_passwd",
         codeShortcut(4914), false},
        {"disable_shared_clipboard_shortcut", G::Clipboard, H::SharedClipboardDisable, "shortcuts.disable_clipboard",
         codeShortcut(4928), false},
        {"shared_clipboard_bidireccional_shortcut", G::Clipboard, H::SharedClipboardBidireccional,
         "shortcuts.bidireccional_clipboard", codeShortcut(4931), false},

        {"download_upload_shortcut", G::FileTransfer, H::DownloadUpload, "shortcuts.download_upload", own("u"), false},
        {"select_all_shortcut", G::FileTransfer, H::SelectAll, "select_all", own("a"), false},
        {"open_shortcut", G::FileTransfer, H::Open, "open", own("o"), false},
        {"refresh_shortcut", G::FileTransfer, H::Refresh, "refresh", own("F5"), false},
        {"up_one_level_shortcut", G::FileTransfer, H::UpOneLevel, "level_up", own("Up"), false},
        {"new_folder_shortcut", G::FileTransfer, H::NewFolder, "new_folder", own("N"), false},
        {"delete_shortcut", G::FileTransfer, H::Delete, "delete", own("Del"), false},
        {"rename_shortcut", G::FileTransfer, H::Rename, "rename", own("F2"), false},
        {"move_to_shortcut", G::FileTransfer, H::MoveTo, "move_to", own("g"), false},
        {"see_attributes_shortcut", G::FileTransfer, H::SeeAttributes, "set_attrs", own("i"), false},

        {"zoom_shortcut", G::Window, H::Zoom, "shortcuts.zoom", "", false},
        {"bring_all_to_front_shortcut", G::Window, H::BringAllToFront, "shortcuts.bringallfront", "", false},
        {"minimize_shortcut", G::Window, H::Minimize, "shortcuts.minimize", own("m"), false},
    };
}

}  // namespace

bool MenuBarRules::desktopTakes(const std::string& shortcut) {
    // `rfind` at position 0 is a prefix test, so only shortcuts that start with "Ctrl+Alt+" can be
    // taken. "Alt+Ctrl+T" is not.
    if (shortcut.rfind("Ctrl+Alt+", 0) != 0) return false;
    // The X server's zap and the desktops' log-out dialog answer
    // Backspace and Delete with Ctrl+Alt whatever else is held.
    const std::string key = shortcut.substr(shortcut.rfind('+') + 1);
    // The key is the text after the last '+', whatever modifiers come between. For example,
    // "Ctrl+Alt+Shift+Del" gives "Del" and is taken.
    if (key == "Backspace" || key == "Del" || key == "Delete") return true;
    // These must match the whole string. "Ctrl+Alt+Shift+L" is not in the list and stays with its
    // entry.
    static const std::array<const char*, 9> kTaken{"Ctrl+Alt+L",    "Ctrl+Alt+T",    "Ctrl+Alt+D",
                                                   "Ctrl+Alt+Up",   "Ctrl+Alt+Down", "Ctrl+Alt+Left",
                                                   "Ctrl+Alt+Right", "Ctrl+Alt+Tab", "Ctrl+Alt+Esc"};
    for (const char* taken : kTaken) {
        if (shortcut == taken) return true;
    }
    return false;
}

// Every handler except Hide and BringAllToFront is shown.
bool MenuBarRules::shownOnThisDesktop(Handler handler) { return handler != H::Hide && handler != H::BringAllToFront; }

const std::vector<MenuBarRules::Entry>& MenuBarRules::entries() {
    // The function-local static is built on the first call and lives until the program ends. The
    // pointers from `entryNamed` and `entryFor` point into it and stay valid.
    static const std::vector<Entry> list = makeEntries();
    return list;
}

// A linear search that returns the first entry with this name, or null for an unknown name.
const MenuBarRules::Entry* MenuBarRules::entryNamed(const std::string& name) {
    for (const auto& entry : entries()) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

// Returns the first entry with this handler, or null when no entry carries it.
const MenuBarRules::Entry* MenuBarRules::entryFor(Handler handler) {
    for (const auto& entry : entries()) {
        if (entry.handler == handler) return &entry;
    }
    return nullptr;
}

// Eight groups, one for each enumerator.
std::span<const MenuBarRules::Group> MenuBarRules::groups() { return kGroups; }

std::string MenuBarRules::groupName(Group group) {
    switch (group) {
        case G::Application: return "application_menu_item";
        case G::View: return "view_menu_item";
        case G::Interface: return "interface_menu_item";
        case G::OperatingSystem: return "operating_system_menu_item";
        case G::Session: return "session_menu_item";
        case G::Clipboard: return "clipboard_menu_item";
        case G::FileTransfer: return "filetransfer_menu_item";
        case G::Window: return "window_menu_item";
    }
    // Reached only for a value outside the enumeration, which gets an empty name.
    return {};
}

// The window menu's title key sits under "shortcuts.", while View and FileTransfer use plain keys.
std::string MenuBarRules::groupTitleKey(Group group) {
    switch (group) {
        // Titled with the application's name instead.
        case G::Application: return {};
        case G::View: return "view";
        case G::Interface: return "shortcuts.interface";
        case G::OperatingSystem: return "shortcuts.operating_system";
        case G::Session: return "session_prefix";
        case G::Clipboard: return "shortcuts.clipboard";
        case G::FileTransfer: return "file_transfer";
        case G::Window: return "shortcuts.window";
    }
    return {};
}

// Every group except Application and Window loses its keys when shortcuts are switched off.
bool MenuBarRules::switchable(Group group) { return group != G::Application && group != G::Window; }

std::optional<MenuBarRules::Groups> MenuBarRules::groupsForTab(int32_t tabItem) {
    using SessionWindowRules::Tab;
    using SessionWindowRules::tabItemOf;
    // No value means "leave the groups as they are", not "show none". The caller must keep the
    // current state for the registry tab.
    if (tabItem == tabItemOf(Tab::RemoteRegistry)) return std::nullopt;
    // Any other tab item yields a value. A tab that is neither the remote desktop nor file
    // transfer gets both flags false, which hides both sets of groups.
    return Groups{.remoteDesktop = tabItem == tabItemOf(Tab::RemoteDesktop),
                  .fileTransfer = tabItem == tabItemOf(Tab::FileTransfer)};
}

bool MenuBarRules::isRemoteDesktopGroup(Group group) {
    // Five groups depend on the remote-desktop flag. FileTransfer has its own flag, and
    // Application and Window depend on neither.
    return group == G::View || group == G::Interface || group == G::OperatingSystem || group == G::Session ||
           group == G::Clipboard;
}

bool MenuBarRules::shown(Group group, const Groups& groups) {
    // FileTransfer is checked first, so it never falls under the remote-desktop flag.
    if (group == G::FileTransfer) return groups.fileTransfer;
    if (isRemoteDesktopGroup(group)) return groups.remoteDesktop;
    // Application and Window reach this line and are always shown.
    return true;
}

std::string MenuBarRules::toggleTitleKey(bool shortcutsEnabled) {
    // The title names the action the switch performs next: while shortcuts are enabled it reads as
    // "disable".
    return shortcutsEnabled ? "shortcuts.disableshortcuts" : "shortcuts.enableshortcuts";
}

std::string MenuBarRules::applicationTitleKey(Handler handler) {
    // Only About, Hide and Quit have a key here. ToggleShortcuts and every other handler get an
    // empty key, since the switch is titled by `toggleTitleKey`.
    switch (handler) {
        case H::About: return "shortcuts.about_noxa";
        case H::Hide: return "shortcuts.hide_noxa_viewer";
        case H::Quit: return "shortcuts.quit_noxa_viewer";
        default: return {};
    }
}

std::string MenuBarRules::applicationTitle(const std::string& text, const std::string& appName) {
    static const std::string kPlaceholder = "#viewer_type#";
    std::string title = text;
    // Each search resumes after the name just inserted, so a name that itself contains
    // "#viewer_type#" is not replaced again. For example, "About #viewer_type#" with "Viewer"
    // becomes "About Viewer".
    for (size_t at = title.find(kPlaceholder); at != std::string::npos;
         at = title.find(kPlaceholder, at + appName.size())) {
        title.replace(at, kPlaceholder.size(), appName);
    }
    return title;
}

std::vector<std::pair<std::string, bool>> MenuBarRules::viewTicks(std::optional<int64_t> savedSize,
                                                                  std::optional<int32_t> savedColorMode) {
    // With no saved size the default size is used, which ticks always-fit-to-window.
    const int64_t size = savedSize.value_or(MainMenuActions::kDefaultSize);
    // Nothing saved counts as the low level, as the options grid reads it;
    // a mode outside the grid ticks no colour.
    std::optional<uint32_t> level;
    if (!savedColorMode) {
        // With no saved mode the low level is used, so the low-colour entry is ticked.
        level = AdvancedOptionsModel::kLowColor;
    } else {
        // Each row of the grid is one colour level, and its index is compared with the level
        // constants below. The outer loop stops at the first row that holds the mode. A mode in no
        // row leaves `level` empty, and no colour entry is ticked.
        for (uint32_t row = 0; row < AdvancedOptionsModel::kColorLevels && !level; ++row) {
            for (const int32_t mode : AdvancedOptionsModel::colorModeGrid()[row]) {
                if (mode == *savedColorMode) level = row;
            }
        }
    }
    // Only the six view entries are returned, not block input or blank screen. A saved size other
    // than the default or 4354 ticks neither size entry.
    return {
        {"always_fit_window_shortcut", size == MainMenuActions::kDefaultSize},
        {"size_100_percent_shortcut", size == 4354},
        {"low_color_shortcut", level == AdvancedOptionsModel::kLowColor},
        {"medium_color_shortcut", level == AdvancedOptionsModel::kMediumColor},
        {"high_color_shortcut", level == AdvancedOptionsModel::kHighColor},
        {"true_color_shortcut", level == AdvancedOptionsModel::kTrueColor},
    };
}

}  // namespace viewer
