/*
 * Exercises the pure rule functions behind the main menu. They decide which codes each menu lists
 * for given session inputs, which codes open submenus, how items validate, how many bars a ping
 * gives, which start-tab code a tab has, which tab opens first and the tab geometry. Every test is
 * table-driven: each row holds inputs and an expected result, and the failure message carries the
 * row's name or code. S stands for the separator code, so each expected list reads like the menu
 * from top to bottom.
 */
#include "viewer/sessionmenu/YelmMainMenuRules.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

using Codes = std::vector<int64_t>;
// Separators are ordinary entries in the expected lists, so a missing, extra or moved separator
// makes a composition fail.
constexpr int64_t S = YelmMainMenuRules::kSeparator;

// One row: the menu code asked for, the inputs, and the exact ordered codes expected back.
struct CompositionCase {
    const char* name;
    int64_t menu;
    YelmMainMenuInputs inputs;
    Codes expected;
};

// Baseline inputs: a Windows session according to both the model and the data source, with
// sessionType 1. Most derived cases start from a copy of this.
YelmMainMenuInputs windowsService() {
    YelmMainMenuInputs in;
    in.modelWindowsSession = true;
    in.dataSourceWindowsSession = true;
    in.sessionType = 1;
    return in;
}

// Takes the inputs by value, so each derived case is a modified copy and the base is left
// unchanged. The lambdas passed in capture nothing, so they convert to the function pointer.
YelmMainMenuInputs with(YelmMainMenuInputs in, void (*change)(YelmMainMenuInputs&)) {
    change(in);
    return in;
}

TEST(YelmMainMenuRulesTest, MenuCompositionsFollowSessionPlatformAndCapabilities) {
    const YelmMainMenuInputs none;
    // Under remote desktop, the applet keeps 17–19 and the separator but loses both 21 and 20. The
    // Mac case keeps 20 and loses 21.
    const auto applet = with(windowsService(), [](auto& in) { in.modelApplet = true; });
    const auto mac = with(windowsService(), [](auto& in) {
        in.modelWindowsSession = false;
        in.dataSourceWindowsSession = false;
    });
    // sessionType 0 removes the trailing separator and 312 from the interactions menu and the
    // 37/38/39 tail from session options. Type 7 gives the same list as type 1.
    const auto managed = with(windowsService(), [](auto& in) { in.sessionType = 0; });
    const auto secondBrand = with(windowsService(), [](auto& in) { in.sessionType = 7; });
    const auto everything = with(windowsService(), [](auto& in) {
        in.videoChatSupported = true;
        in.remoteAudioSupported = true;
        in.portMappingSupported = true;
    });
    // disableRemoteAudio drops 66, 67 and their separator even though remoteAudioSupported is
    // still true. Video chat (65) stays.
    const auto audioDenied = with(everything, [](auto& in) { in.disableRemoteAudio = true; });
    // True colour inserts 4372 before the separator of the colour menu. Without it, the list goes
    // from 4371 straight to S.
    const auto trueColor = with(none, [](auto& in) { in.trueColorEnabled = true; });

    const CompositionCase cases[] = {
        {"remote desktop, Windows service", 1, windowsService(), {17, 18, 19, S, 21, 20}},
        {"remote desktop, applet", 1, applet, {17, 18, 19, S}},
        {"remote desktop, Mac", 1, mac, {17, 18, 19, S, 20}},
        {"view", 17, none, {272, 273, 274, S, 275, 276}},
        {"size", 272, none, {4352, 4353, 4354, 4355, 4356, 4357, 4358, 4359, 4360}},
        {"colour without true colour", 273, none, {4368, 4369, 4370, 4371, S, 4373}},
        {"colour with true colour", 273, trueColor, {4368, 4369, 4370, 4371, 4372, S, 4373}},
        {"commands", 18, none, {288, 289}},
        {"interactions, standalone Windows", 19, windowsService(), {305, S, 307, 308, S, 310, S, 311, 313, S, 312}},
        {"interactions, second brand", 19, secondBrand, {305, S, 307, 308, S, 310, S, 311, 313, S, 312}},
        {"interactions, managed Windows", 19, managed, {305, S, 307, 308, S, 310, S, 311, 313}},
        {"interactions, standalone Mac", 19, mac, {305, S, 307, 308, S, 310, S, 311, S, 312}},
        {"copy/paste", 307, none, {4912, 4913, 4914}},
        {"shared clipboard", 308, none, {4928, 4929, 4930, 4931, S, 4932}},
        {"keyboard mapping", 313, none, {5008, 5009}},
        {"session options, plain managed", 2, managed, {32, 33, S, 34, S}},
        {"session options, standalone", 2, windowsService(), {32, 33, S, 34, S, 37, S, 38, 39}},
        {"session options, all capabilities", 2, everything, {32, 33, S, 34, 65, S, 66, 67, S, 36, S, 37, S, 38, 39}},
        {"session options, remote audio denied", 2, audioDenied, {32, 33, S, 34, 65, S, 36, S, 37, S, 38, 39}},
        {"computer", 38, none, {608, S, 609}},
        {"session", 39, none, {625, 627}},
        {"preferences", 3, none, {48, 50, S, 51, 53, 54, 56, S, 64}},
        {"start session on", 50, none, {800, 801, 802, 803, 804}},
        {"inactivity timeout", 53, none, {848, 849, 850, 851, 852, 853, 854, 855, S, 856}},
        {"local printer starts empty", 51, none, {}},
        {"a plain entry opens nothing", 305, none, {}},
    };
    for (const auto& c : cases) {
        // The row name is streamed into the failure message, so a wrong list shows which case
        // failed.
        EXPECT_EQ(YelmMainMenuRules::menuComposition(c.menu, c.inputs), c.expected) << c.name;
    }
}

TEST(YelmMainMenuRulesTest, SubmenuEntriesCarryNoAction) {
    // Each of these codes opens a further menu, and each is one of the menus composed above.
    for (int64_t code : {17, 18, 19, 272, 273, 274, 307, 308, 313, 38, 39, 50, 51, 53}) {
        EXPECT_TRUE(YelmMainMenuRules::isSubmenu(code)) << code;
    }
    // Plain entries and leaves of submenus, such as 4352 in the size menu, are not submenus.
    for (int64_t code : {20, 21, 275, 305, 312, 608, 800, 4352})
        EXPECT_FALSE(YelmMainMenuRules::isSubmenu(code)) << code;
}

TEST(YelmMainMenuRulesTest, ChangeSessionNeedsAWindowsSessionThatIsNoApplet) {
    YelmMainMenuInputs in;
    // Default inputs have no Windows session, so changing session is disabled.
    EXPECT_FALSE(YelmMainMenuRules::changeSessionEnabled(in));
    in.modelWindowsSession = true;
    EXPECT_TRUE(YelmMainMenuRules::changeSessionEnabled(in));
    // The data source seeing an applet disables it, even though the model still reports a Windows
    // session.
    in.dataSourceApplet = true;
    EXPECT_FALSE(YelmMainMenuRules::changeSessionEnabled(in));
}

TEST(YelmMainMenuRulesTest, TerminalSessionsSkipUnnamedAndEnableActiveConnectedDisconnected) {
    // Values 0, 1 and 4 in the third field give enabled entries. Values 2, 3, 5 and 9 give
    // disabled ones. Session 1, whose name is empty, is left out of the result.
    const std::vector<YelmTerminalSession> sessions{
        {0, "Console", 0}, {1, "", 0},     {2, "RDP-1", 1}, {3, "Shadow", 2},
        {4, "Listen", 3},  {5, "Idle", 4}, {6, "Down", 5},  {7, "Init", 9},
    };
    const std::vector<YelmTerminalSessionEntry> expected{
        {0, "Console", true, false}, {2, "RDP-1", true, false}, {3, "Shadow", false, false},
        {4, "Listen", false, false}, {5, "Idle", true, true},   {6, "Down", false, false},
        {7, "Init", false, false},
    };
    // The second argument picks the checked entry: only id 5 is checked. With nullopt, nothing is
    // checked, including the first entry.
    EXPECT_EQ(YelmMainMenuRules::terminalSessionEntries(sessions, 5u), expected);
    EXPECT_FALSE(YelmMainMenuRules::terminalSessionEntries(sessions, std::nullopt)[0].checked);
}

TEST(YelmMainMenuRulesTest, Validation) {
    struct Case {
        int64_t code;
        bool modelEnabled, applet, passwordManager, expected;
        bool addToMyPCs = true;
    };
    // Rows with five values keep addToMyPCs true. In these rows, 305 follows modelEnabled, 312
    // follows passwordManager, and 609 and 610 follow applet. 608 follows applet too, except when
    // addToMyPCs is false.
    const Case cases[] = {
        // "Add to my computers" once the session no longer offers it; the
        // other computer entries stay.
        {608, true, true, false, false, false},
        {609, true, true, false, true, false},
        {608, true, false, true, false},  {608, false, true, false, true}, {609, false, true, false, true},
        {609, true, false, false, false}, {610, false, true, false, true}, {610, true, false, true, false},
        {312, false, false, true, true},  {312, true, true, false, false}, {305, true, false, false, true},
        {305, false, true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YelmMainMenuRules::validateMenuItem(c.code, c.modelEnabled, c.applet, c.passwordManager, c.addToMyPCs),
                  c.expected)
            << c.code << " applet " << c.applet;
    }
}

TEST(YelmMainMenuRulesTest, IndicatorBarsFromPing) {
    struct Case {
        bool hasModel, active;
        uint32_t ping;
        int32_t bars;
    };
    const Case cases[] = {
        {true, true, 0, 4},   {true, true, 200, 4},  {true, true, 201, 3},  {true, true, 400, 3},
        {true, true, 401, 1}, {true, true, 9000, 1}, {true, false, 100, 0}, {false, true, 100, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YelmMainMenuRules::indicatorValue(c.hasModel, c.active, c.ping), c.bars) << c.ping;
    }
    // No ping under 1000 maps to level 2, so the bars jump from 3 straight to 1.
    for (uint32_t ping = 0; ping < 1000; ++ping) EXPECT_NE(YelmMainMenuRules::connectionValueForValue(ping), 2);
}

TEST(YelmMainMenuRulesTest, StartTabCodes) {
    // Tabs 1, 4, 5, 6 and 7 map in order to 800–804. Any other tab, including a start code itself
    // such as 800, gives 0.
    const std::pair<int64_t, int64_t> cases[] = {{1, 800}, {4, 801}, {5, 802}, {6, 803},
                                                 {7, 804}, {0, 0},   {2, 0},   {800, 0}};
    for (const auto& [tab, start] : cases) EXPECT_EQ(YelmMainMenuRules::menuItemTypeByTabModel(tab), start) << tab;
}

TEST(YelmMainMenuRulesTest, FirstAvailableTab) {
    // Each state is a tab code, its enabled flag and its hidden flag.
    const std::vector<YelmMainMenuTabState> all{{1, true, false}, {4, true, false}, {5, true, false}};
    const std::vector<YelmMainMenuTabState> shellDisabled{{1, false, false}, {4, false, false}, {5, true, false}};
    const std::vector<YelmMainMenuTabState> hiddenFirst{{1, true, true}, {4, true, false}};
    const std::vector<YelmMainMenuTabState> unusable{{1, false, false}, {4, true, true}};
    // 802 is tab 5's start code, found at index 2. With nothing stored, the first usable tab,
    // index 0, is chosen.
    EXPECT_EQ(YelmMainMenuRules::firstAvailableTab(all, 802), 2u);
    EXPECT_EQ(YelmMainMenuRules::firstAvailableTab(all, std::nullopt), 0u);
    // A stored code that is no start tab, or names a missing tab, falls back.
    EXPECT_EQ(YelmMainMenuRules::firstAvailableTab(all, 5), 0u);
    // 804 belongs to tab 7, which is not in the list.
    EXPECT_EQ(YelmMainMenuRules::firstAvailableTab(all, 804), 0u);
    // A stored tab that is disabled or hidden falls back to the first usable.
    EXPECT_EQ(YelmMainMenuRules::firstAvailableTab(shellDisabled, 801), 2u);
    EXPECT_EQ(YelmMainMenuRules::firstAvailableTab(hiddenFirst, 800), 1u);
    // Tab 1 is disabled and tab 4 is hidden, so no tab is usable. An empty list gives nullopt as
    // well.
    EXPECT_EQ(YelmMainMenuRules::firstAvailableTab(unusable, 801), std::nullopt);
    EXPECT_EQ(YelmMainMenuRules::firstAvailableTab({}, 800), std::nullopt);
}

TEST(YelmMainMenuRulesTest, TabGeometry) {
    // The width is the text width plus 34, or plus 64 when the flag is true: 100 gives 134 or 164.
    EXPECT_DOUBLE_EQ(YelmMainMenuRules::tabWidth(100, false), 134);
    EXPECT_DOUBLE_EQ(YelmMainMenuRules::tabWidth(100, true), 164);
    // The square at the right end, as wide as the button is high.
    EXPECT_FALSE(YelmMainMenuRules::isAccessoryClick(10, 164, 40));
    EXPECT_FALSE(YelmMainMenuRules::isAccessoryClick(124, 164, 40));
    EXPECT_TRUE(YelmMainMenuRules::isAccessoryClick(125, 164, 40));
}

}  // namespace
}  // namespace viewer
