/*
 * Checks the strip model that mirrors the launcher's running sessions. It covers their
 * newest-first order, how the focused viewer maps to a state on each entry, what each context-menu
 * item closes, and that each state's colours keep readable contrast against both console windows.
 * Helpers turn the strip into compact "id:state" strings so a whole strip compares in one
 * expectation.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "console/launch/LaunchedApplicationsStripModel.h"
#include "support/Contrast.h"

using console::LaunchedApplicationsStripModel;
using console::LaunchedApplicationState;
using console::LaunchRequest;

namespace {

// Builds a request carrying only an id, which is all the model reads; later checks compare these
// shared pointers by identity.
LaunchRequest named(const std::string& id) {
    auto request = std::make_shared<console::ConnectToPcRequest>();
    request->_id = id;
    return request;
}

// Renders each item as its id, a colon and the integer value of its state, in display order. By
// the expectations below, 0 marks an unselected entry, 1 the focused one and 2 the one kept
// selected while no viewer is active.
std::vector<std::string> shown(const LaunchedApplicationsStripModel& strip) {
    std::vector<std::string> ids;
    for (const auto& item : strip.items()) {
        ids.push_back(*item.request->_id + ":" + std::to_string(static_cast<int>(item.state)));
    }
    return ids;
}

// Passes only the red, green and blue channels to the contrast helper, so alpha plays no part in
// the ratio.
double contrast(const noxa::ui::Color& a, const noxa::ui::Color& b) {
    return farlink::test::contrastRatio({a.red, a.green, a.blue}, {b.red, b.green, b.blue});
}

}  // namespace

TEST(LaunchedApplicationsStrip, EveryStateReadsInTheConsolesLightAndDarkWindows) {
    // The console's dark window and the light bar of the older window.
    const noxa::ui::Color darkWindow = noxa::ui::colorWithHex(0x1F2227);
    const noxa::ui::Color lightBar = noxa::ui::colorWithHex(0xE6ECF2);
    for (const auto state : {LaunchedApplicationState::Normal, LaunchedApplicationState::Selected,
                             LaunchedApplicationState::SelectedInactive}) {
        SCOPED_TRACE(static_cast<int>(state));
        const auto look = console::launchedApplicationLook(state);
        // The label must reach a ratio of at least 4.5 against its own fill, in every state.
        EXPECT_GE(contrast(look.text, look.background), 4.5);
        // The button's fill or its border stands out from the window it
        // sits in.
        for (const auto& window : {darkWindow, lightBar}) {
            // Only the better of fill or border needs 1.5 against each window. A fill close to the
            // dark window still passes if its border differs enough.
            EXPECT_GE(std::max(contrast(look.background, window), contrast(look.border, window)), 1.5);
        }
    }
    // Pins the selected fill to one exact colour, which the UI test also samples from a rendered
    // button.
    EXPECT_EQ(console::launchedApplicationLook(LaunchedApplicationState::Selected).background,
              noxa::ui::colorWithHex(0x0079AA));
}

TEST(LaunchedApplicationsStrip, MirrorsTheLauncherNewestFirst) {
    LaunchedApplicationsStripModel strip;
    const auto older = named("1");
    const auto newer = named("2");
    // Requests arrive in launch order, oldest first, the second time with a newer one appended.
    // The strip reverses them for display, while launchedRequests keeps the order it was given.
    strip.setLaunchedRequests({older});
    strip.setLaunchedRequests({older, newer});
    EXPECT_EQ(shown(strip), (std::vector<std::string>{"2:0", "1:0"}));
    EXPECT_EQ(strip.launchedRequests(), (std::vector<LaunchRequest>{older, newer}));
    // The older viewer ended.
    strip.setSelectedRequest(older);
    // The selection is cleared once its request is no longer in the launched list.
    strip.setLaunchedRequests({newer});
    EXPECT_EQ(shown(strip), std::vector<std::string>{"2:0"});
    EXPECT_EQ(strip.selectedRequest(), nullptr);
}

TEST(LaunchedApplicationsStrip, SelectionFollowsTheActiveViewer) {
    LaunchedApplicationsStripModel strip;
    const auto first = named("1");
    const auto second = named("2");
    strip.setLaunchedRequests({first, second});
    strip.updateFocusedRequest(first);
    EXPECT_EQ(shown(strip), (std::vector<std::string>{"2:0", "1:1"}));
    // The technician went to the console: no viewer is active.
    strip.updateFocusedRequest(nullptr);
    EXPECT_EQ(shown(strip), (std::vector<std::string>{"2:0", "1:2"}));
    strip.updateFocusedRequest(first);
    EXPECT_EQ(shown(strip), (std::vector<std::string>{"2:0", "1:1"}));
    strip.updateFocusedRequest(second);
    EXPECT_EQ(shown(strip), (std::vector<std::string>{"2:1", "1:0"}));
    // Returns false because focus has already made this request the selected one.
    EXPECT_FALSE(strip.setSelectedRequest(second));
}

TEST(LaunchedApplicationsStrip, ContextMenuClosesThisOthersOrAll) {
    LaunchedApplicationsStripModel strip;
    const auto only = named("1");
    strip.setLaunchedRequests({only});
    auto menu = strip.contextMenuFor(only);
    // Three items in fixed order: close this session, close the others, close all.
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].titleKey, "Close Session");
    EXPECT_EQ(menu[1].titleKey, "Close Other Sessions");
    // With a single session, "others" would close nothing, so that item is disabled while
    // close-all stays enabled.
    EXPECT_FALSE(menu[1].enabled) << "one session shown";
    EXPECT_TRUE(menu[2].enabled);

    const auto other = named("2");
    strip.setLaunchedRequests({only, other});
    menu = strip.contextMenuFor(only);
    EXPECT_TRUE(menu[1].enabled);
    // Each item's closes list is what its action hands on; close-all keeps the launcher's order,
    // oldest first.
    EXPECT_EQ(menu[0].closes, std::vector<LaunchRequest>{only});
    EXPECT_EQ(menu[1].closes, std::vector<LaunchRequest>{other});
    EXPECT_EQ(menu[2].closes, (std::vector<LaunchRequest>{only, other}));
}
