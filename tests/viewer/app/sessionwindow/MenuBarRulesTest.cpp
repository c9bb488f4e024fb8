// The menu bar's decisions without a window: the groups each tab shows,
// the view ticks, the key equivalents and the titles.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/LanguageTables.h"
#include "viewer/app/sessionwindow/MenuBarRules.h"

namespace {

using viewer::MenuBarRules;
using G = MenuBarRules::Group;
using H = MenuBarRules::Handler;
using Groups = MenuBarRules::Groups;

// groupsForTab says which switchable groups a tab shows; tab 4 gives nullopt, so the registry tab
// leaves the current groups as they are.
TEST(MenuBarRules, EachTabShowsItsGroupsAndTheRegistryLeavesThemAlone) {
    struct Case {
        int32_t tab;
        std::optional<Groups> groups;
    };
    const std::vector<Case> cases = {
        {0, Groups{.remoteDesktop = true, .fileTransfer = false}},   // remote desktop
        {1, Groups{.remoteDesktop = false, .fileTransfer = false}},  // command line
        {2, Groups{.remoteDesktop = false, .fileTransfer = true}},   // file transfer
        {3, Groups{.remoteDesktop = false, .fileTransfer = false}},  // system information
        {4, std::nullopt},                                           // registry
        {256, Groups{.remoteDesktop = false, .fileTransfer = false}},  // chat
    };
    for (const auto& [tab, groups] : cases) EXPECT_EQ(MenuBarRules::groupsForTab(tab), groups) << tab;

    // Application and Window always show, and every other group follows the flags.
    const Groups remote{.remoteDesktop = true, .fileTransfer = false};
    const Groups files{.remoteDesktop = false, .fileTransfer = true};
    // With remote desktop on, exactly the remote-desktop groups and the two fixed ones show; with
    // file transfer on, only FileTransfer and the fixed ones show.
    for (const G group : MenuBarRules::groups()) {
        const bool remoteGroup = MenuBarRules::isRemoteDesktopGroup(group);
        const bool always = group == G::Application || group == G::Window;
        EXPECT_EQ(MenuBarRules::shown(group, remote), remoteGroup || always) << MenuBarRules::groupName(group);
        EXPECT_EQ(MenuBarRules::shown(group, files), group == G::FileTransfer || always)
            << MenuBarRules::groupName(group);
    }
    // The two always-shown groups cannot be switched.
    EXPECT_FALSE(MenuBarRules::switchable(G::Application));
    EXPECT_FALSE(MenuBarRules::switchable(G::Window));
    EXPECT_TRUE(MenuBarRules::switchable(G::FileTransfer));
}

// The names ticked for a saved size and colour mode.
std::set<std::string> ticked(std::optional<int64_t> size, std::optional<int32_t> color) {
    // Besides collecting the ticked names, this checks that every name viewTicks returns exists as
    // a checkable entry.
    std::set<std::string> on;
    for (const auto& [name, tick] : MenuBarRules::viewTicks(size, color)) {
        EXPECT_NE(MenuBarRules::entryNamed(name), nullptr) << name;
        EXPECT_TRUE(MenuBarRules::entryNamed(name)->checkable) << name;
        if (tick) on.insert(name);
    }
    return on;
}

// Size: nothing saved or 4360 ticks fit-to-window, 4354 ticks 100 percent, and 4357 ticks no size
// entry. Colour modes pair up into levels: 6 and 14 low, 2 and 15 medium, 8 and 12 high, 18 and 16
// true colour.
TEST(MenuBarRules, ViewTicksFollowTheSavedSizeAndTheColourLevelOfTheGrid) {
    struct Case {
        std::optional<int64_t> size;
        std::optional<int32_t> color;
        std::set<std::string> ticked;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, {"always_fit_window_shortcut", "low_color_shortcut"}},
        {4360, 6, {"always_fit_window_shortcut", "low_color_shortcut"}},
        {4354, 14, {"size_100_percent_shortcut", "low_color_shortcut"}},
        // Both image qualities of a level tick its entry.
        {4357, 2, {"medium_color_shortcut"}},
        {4357, 15, {"medium_color_shortcut"}},
        {4357, 8, {"high_color_shortcut"}},
        {4357, 12, {"high_color_shortcut"}},
        {4357, 18, {"true_color_shortcut"}},
        {4357, 16, {"true_color_shortcut"}},
        // Grey has no entry; 5 is no format of the grid.
        {4357, 13, {}},
        {4357, 5, {}},
    };
    for (const auto& [size, color, expected] : cases) {
        // value_or(-1) marks an unset input in the failure message.
        EXPECT_EQ(ticked(size, color), expected) << size.value_or(-1) << "/" << color.value_or(-1);
    }
}

TEST(MenuBarRules, KeyEquivalentsAreTheTopBarsAndNeverPlainCtrl) {
    // Entries that stand for a top-bar code carry that code's keys.
    const std::vector<std::pair<H, std::string>> shared = {
        {H::Fullscreen, "Ctrl+Alt+Shift+L"},         {H::CtrlAltDel, "Ctrl+Alt+Meta+Backspace"},
        {H::BlockRemoteKeyboard, "Ctrl+Alt+Meta+B"}, {H::Blank, "Ctrl+Alt+N"},
        {H::TrueColor, "Ctrl+Alt+Shift+E"},          {H::AlwaysFitToWindow, "Ctrl+Alt+Shift+W"},
        {H::OpenSecureNotes, "Ctrl+Alt+Shift+S"},    {H::SharedClipboardBidireccional, "Ctrl+Alt+Meta+J"},
    };
    // entryFor is dereferenced directly, so each of these handlers must have an entry.
    for (const auto& [handler, keys] : shared) EXPECT_EQ(MenuBarRules::entryFor(handler)->shortcut, keys);

    // One keystroke, one entry: two entries on the same keys would leave
    // both silent. Plain Ctrl combinations belong to the remote computer.
    std::set<std::string> seen;
    // Every non-empty shortcut must be unique and begin with Ctrl+Alt+.
    for (const auto& entry : MenuBarRules::entries()) {
        if (entry.shortcut.empty()) continue;
        EXPECT_TRUE(seen.insert(entry.shortcut).second) << entry.name << " repeats " << entry.shortcut;
        EXPECT_EQ(entry.shortcut.rfind("Ctrl+Alt+", 0), 0u) << entry.name;
    }
    // Every handler has exactly one entry.
    std::set<H> handlers;
    // A duplicate handler fails the insert, and the set's size must reach Disconnect's value plus
    // one, so every handler up to Disconnect has an entry.
    for (const auto& entry : MenuBarRules::entries()) EXPECT_TRUE(handlers.insert(entry.handler).second) << entry.name;
    EXPECT_EQ(handlers.size(), static_cast<size_t>(H::Disconnect) + 1);
}

// desktopTakes flags the combinations the desktop intercepts; an empty shortcut is never taken.
TEST(MenuBarRules, KeysTheDesktopTakesAreLeftToTheMenu) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Ctrl+Alt+Meta+Backspace", true},  // the X server's zap fires whatever else is held
        {"Ctrl+Alt+Backspace", true},       {"Ctrl+Alt+Del", true},  {"Ctrl+Alt+L", true},
        {"Ctrl+Alt+Up", true},              {"Ctrl+Alt+T", true},    {"Ctrl+Alt+Shift+L", false},
        {"Ctrl+Alt+Meta+B", false},         {"Ctrl+Alt+R", false},   {"", false},
    };
    for (const auto& [keys, taken] : cases) EXPECT_EQ(MenuBarRules::desktopTakes(keys), taken) << keys;
    // The entries that lose their keys this way.
    EXPECT_TRUE(MenuBarRules::desktopTakes(MenuBarRules::entryFor(H::CtrlAltDel)->shortcut));
    EXPECT_TRUE(MenuBarRules::desktopTakes(MenuBarRules::entryFor(H::LockWorkstation)->shortcut));
    EXPECT_TRUE(MenuBarRules::desktopTakes(MenuBarRules::entryFor(H::UpOneLevel)->shortcut));
    // Disconnect has a place in the session menu; the window manager's own
    // entries are not shown.
    EXPECT_EQ(MenuBarRules::entryFor(H::Disconnect)->group, MenuBarRules::Group::Session);
    // Hide and BringAllToFront are left out on this desktop, while Quit stays.
    EXPECT_FALSE(MenuBarRules::shownOnThisDesktop(H::Hide));
    EXPECT_FALSE(MenuBarRules::shownOnThisDesktop(H::BringAllToFront));
    EXPECT_TRUE(MenuBarRules::shownOnThisDesktop(H::Quit));
}

// Every title key the menu bar can look up must exist in every language table.
TEST(MenuBarRules, TitlesComeFromKeysInEveryLanguageTable) {
    EXPECT_EQ(MenuBarRules::toggleTitleKey(true), "shortcuts.disableshortcuts");
    EXPECT_EQ(MenuBarRules::toggleTitleKey(false), "shortcuts.enableshortcuts");
    // applicationTitle replaces every #viewer_type# with the name; a title without the placeholder
    // comes back unchanged, whatever the name.
    EXPECT_EQ(MenuBarRules::applicationTitle("Quit #viewer_type# (#viewer_type#)", "Viewer"), "Quit Viewer (Viewer)");
    EXPECT_EQ(MenuBarRules::applicationTitle("Hide", "#viewer_type#"), "Hide");

    // Keys gathered: both toggle titles, every non-Application group's title, the Application
    // entries' keys except ToggleShortcuts (already covered by the toggle keys), and every other
    // entry's titleKey.
    std::set<std::string> keys = {MenuBarRules::toggleTitleKey(true), MenuBarRules::toggleTitleKey(false)};
    for (const G group : MenuBarRules::groups()) {
        if (group != G::Application) keys.insert(MenuBarRules::groupTitleKey(group));
    }
    for (const auto& entry : MenuBarRules::entries()) {
        if (entry.group == G::Application) {
            if (entry.handler != H::ToggleShortcuts) keys.insert(MenuBarRules::applicationTitleKey(entry.handler));
        } else {
            keys.insert(entry.titleKey);
        }
    }
    // No entry or group may lack a title key.
    EXPECT_EQ(keys.count(""), 0u);
    // Each language code's JSON file under resources/languages in the source tree is read and must
    // hold every gathered key.
    for (const auto& code : farlink::test::kLanguageTableCodes) {
        const auto table = farlink::test::readLanguageTable(std::filesystem::path(FARLINK_SOURCE_DIR) / "resources" /
                                                            "languages" / (code + ".json"));
        for (const auto& key : keys) EXPECT_TRUE(table.count(key)) << code << " lacks " << key;
    }
}

}  // namespace
