#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

// One session of the remote computer's terminal server, as the change-session
// submenu lists it.
struct YelmTerminalSession {
    uint32_t sessionId = 0;
    // The display name; a session without one is not listed.
    std::string prettyName;
    // The Windows terminal-session connect state (0 active, 1 connected,
    // 4 disconnected, ...).
    int32_t state = 0;
};

// One entry of the change-session submenu.
struct YelmTerminalSessionEntry {
    uint32_t sessionId = 0;
    std::string title;
    bool enabled = false;
    bool checked = false;
    bool operator==(const YelmTerminalSessionEntry&) const = default;
};

// What the top bar's menus are composed from: the connection information
// model's answers, the session window's answers and the launch flavour.
struct YelmMainMenuInputs {
    // The connection information model's answers (all "no" without one).
    bool modelWindowsSession = false;
    bool modelApplet = false;
    bool videoChatSupported = false;
    bool remoteAudioSupported = false;
    bool portMappingSupported = false;
    // The session window's answers.
    bool dataSourceApplet = false;
    bool dataSourceWindowsSession = false;
    // The session permissions deny remote audio.
    bool disableRemoteAudio = false;
    // The launch flavour's session type.
    int64_t sessionType = 0;
    // Whether the true-colour entry (4372) is enabled now.
    bool trueColorEnabled = false;
};

// A tab of the bar as the start-tab choice sees it.
struct YelmMainMenuTabState {
    int64_t code = 0;
    bool enabled = false;
    bool hidden = false;
};

// The decisions of the session window's top bar, apart from its widgets:
// which entries each drop-down menu lists, which entries the menu enables,
// the connectivity indicator's bars, the tabs and the start tab.
//
// Threads: any; no state.
struct YelmMainMenuRules {
    // Marks a separator in a composition.
    static constexpr int64_t kSeparator = -1;

    // The menus that open from the bar, named by the code of what opens
    // them.
    static constexpr int64_t kRemoteDesktopMenu = 1;
    static constexpr int64_t kSessionOptionsMenu = 2;
    static constexpr int64_t kPreferencesMenu = 3;
    // The remote-desktop menu's view and commands submenus, which the
    // bottom bar's buttons of those names open too.
    static constexpr int64_t kViewMenu = 17;
    static constexpr int64_t kCommandsMenu = 18;

    // The tabs in bar order, with the button identifier, the index reported
    // when chosen and the start-tab code of each.
    struct Tab {
        int64_t code;
        const char* identifier;
        int64_t index;
        int64_t startTab;
    };
    static constexpr std::array<Tab, 5> kTabs{{{1, "0", 1, 800},
                                               {4, "1", 2, 801},
                                               {5, "2", 3, 802},
                                               {6, "3", 4, 803},
                                               {7, "4", 5, 804}}};

    // The tool buttons in the order they follow the tabs, by model code.
    static constexpr std::array<int64_t, 12> kToolButtonCodes{2, 17, 21, 9, 16, 8, 5, 19, 20, 22, 3, 18};

    // The entries of a menu or submenu, in order, `kSeparator` between
    // groups; empty for a code that opens nothing (the change-session list
    // is `terminalSessionEntries`, the local printer list starts empty).
    static std::vector<int64_t> menuComposition(int64_t code, const YelmMainMenuInputs& inputs);
    // Whether the entry of the code opens a submenu rather than acting.
    static bool isSubmenu(int64_t code);

    // The change-session entry: off for applet sessions, else on exactly
    // for Windows sessions.
    static bool changeSessionEnabled(const YelmMainMenuInputs& inputs);
    // The listed terminal sessions: unnamed ones skipped, enabled in the
    // states active, connected and disconnected, checked when last chosen.
    static std::vector<YelmTerminalSessionEntry> terminalSessionEntries(
        const std::vector<YelmTerminalSession>& sessions, std::optional<uint32_t> lastSelectedId);

    // Whether a menu entry is enabled when its menu opens: the computer
    // entries only for applet sessions ("add to my computers" also only
    // while the session offers it), the vault entry only with the password
    // manager, every other code by its model.
    static bool validateMenuItem(int64_t code, bool modelEnabled, bool isAppletSession,
                                 bool isPasswordManagerEnabled, bool addToMyPCsEnabled = true);

    // The indicator's bars for a ping in milliseconds: 4 up to 200, 3 up
    // to 400, 1 above.
    static int32_t connectionValueForValue(uint32_t pingMilliseconds);
    // 0 without a model or connection, else the bars of the ping.
    static int32_t indicatorValue(bool hasModel, bool connectionActive, uint32_t pingMilliseconds);

    // The start-tab code of a tab's model code; 0 for any other code.
    static int64_t menuItemTypeByTabModel(int64_t tabCode);
    // The tab whose start-tab code is stored when it is enabled and shown,
    // else the first enabled, shown tab; its position in `tabs`.
    static std::optional<size_t> firstAvailableTab(const std::vector<YelmMainMenuTabState>& tabs,
                                                   std::optional<int64_t> storedStartTab);

    // A tab button's width: its title's width plus 34 points, 30 more with
    // the drop-down arrow.
    static double tabWidth(double titleWidth, bool hasAccessory);
    // A click at `x` on the remote-desktop tab lands on the square at its
    // right end (the arrow), which opens the menu.
    static bool isAccessoryClick(double x, double width, double height);
};

}  // namespace viewer
