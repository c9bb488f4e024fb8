#include <gtest/gtest.h>

#include "console/launch/LaunchedApplicationsStripModel.h"

using console::LaunchedApplicationsStripModel;
using console::LaunchedApplicationState;
using console::LaunchRequest;

namespace {

LaunchRequest named(const std::string& id) {
    auto request = std::make_shared<console::ConnectToPcRequest>();
    request->_id = id;
    return request;
}

std::vector<std::string> shown(const LaunchedApplicationsStripModel& strip) {
    std::vector<std::string> ids;
    for (const auto& item : strip.items()) {
        ids.push_back(*item.request->_id + ":" + std::to_string(static_cast<int>(item.state)));
    }
    return ids;
}

}  // namespace

TEST(LaunchedApplicationsStrip, MirrorsTheLauncherNewestFirst) {
    LaunchedApplicationsStripModel strip;
    const auto older = named("1");
    const auto newer = named("2");
    strip.setLaunchedRequests({older});
    strip.setLaunchedRequests({older, newer});
    EXPECT_EQ(shown(strip), (std::vector<std::string>{"2:0", "1:0"}));
    EXPECT_EQ(strip.launchedRequests(), (std::vector<LaunchRequest>{older, newer}));
    // The older viewer ended.
    strip.setSelectedRequest(older);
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
    EXPECT_FALSE(strip.setSelectedRequest(second));
}

TEST(LaunchedApplicationsStrip, ContextMenuClosesThisOthersOrAll) {
    LaunchedApplicationsStripModel strip;
    const auto only = named("1");
    strip.setLaunchedRequests({only});
    auto menu = strip.contextMenuFor(only);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].titleKey, "Close Session");
    EXPECT_EQ(menu[1].titleKey, "Close Other Sessions");
    EXPECT_FALSE(menu[1].enabled) << "one session shown";
    EXPECT_TRUE(menu[2].enabled);

    const auto other = named("2");
    strip.setLaunchedRequests({only, other});
    menu = strip.contextMenuFor(only);
    EXPECT_TRUE(menu[1].enabled);
    EXPECT_EQ(menu[0].closes, std::vector<LaunchRequest>{only});
    EXPECT_EQ(menu[1].closes, std::vector<LaunchRequest>{other});
    EXPECT_EQ(menu[2].closes, (std::vector<LaunchRequest>{only, other}));
}
