// The System tab without its widgets, against a fake session window and a
// fake clock: what the outline lists, what a category request sends, which
// replies are shown, the loading state, the periodic refresh and the export.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/PriorityPool.h"
#include "viewer/sysinfo/NoxaSystemInfoDataTypeConverter.h"
#include "viewer/sysinfo/SystemTabLogic.h"

namespace {

using namespace viewer;
using namespace std::chrono_literals;

// Exercises SystemTabLogic through its view and delegate interfaces. A session window answers
// platform and permission queries and records each category request and event; a tab view records
// outline, loading, table, warning, menu and export calls. reply hands one reply entry to the
// logic, waits for the one-worker pool given to the data processor, then drains the main queue, so
// parsed results reach the view before assertions. SetUp wires view and delegate before
// viewDidLoad. TearDown stops refreshes and finishes both queues, so no work outlives the fixture.
const SystemInfoTexts kTabTexts = [](const std::string& key) { return key; };

class FakeSessionWindow : public NoxaSystemInfoViewControllerDelegate {
public:
    // Support goes through the shared platform check using the platform field, which a test
    // changes to narrow the outline.
    bool shouldSupportDataType(int64_t type) override { return isSystemInfoDataTypeSupported(type, platform); }
    SessionPermissions systemInfoViewControllerPermissions() override { return permissions; }
    std::string sessionIdentifierForSystemInfoViewControllerSession() override { return "R-17"; }
    // Each request is appended, so tests can check both the order and the number of sends,
    // periodic ones included.
    void requestUpdateCategoryWithIdentifier(const std::string& name) override { requests.push_back(name); }
    void didEmitEventWithDescription(const std::string& text) override { events.push_back(text); }

    int64_t platform = 0;
    SessionPermissions permissions;
    std::vector<std::string> requests;
    std::vector<std::string> events;
};

class FakeTabView : public SystemTabView {
public:
    void reloadOutline() override { ++outlineReloads; }
    void setOutlineExpanded(const NoxaSystemInfoCategory& group, bool expanded) override {
        expansions.push_back(group.name() + (expanded ? " open" : " closed"));
    }
    void showLoading(bool loading) override { loadingShown.push_back(loading); }
    // Records index and title only; the third argument is ignored.
    void showTable(size_t index, const std::string& title, const std::string&) override {
        shown.push_back(std::to_string(index) + " " + title);
    }
    void setExportEnabled(bool enabled) override { exportEnabled = enabled; }
    void hideAuditButton() override {}
    void showWarning(const std::string& title, const std::string& text, const std::string& button) override {
        warnings.push_back(title + "/" + text + "/" + button);
    }
    void closeAllPopovers() override {}
    void selectRowAlone(size_t, int64_t) override {}
    void showRowMenu(const SystemInfoRowMenu& menu, size_t, int64_t) override { menus.push_back(menu); }
    void exportText(const SystemInfoExport& request) override { exports.push_back(request); }

    int outlineReloads = 0;
    std::vector<std::string> expansions;
    std::vector<bool> loadingShown;
    std::vector<std::string> shown;
    // Starts true, so a test can see the logic switch export off.
    bool exportEnabled = true;
    std::vector<std::string> warnings;
    std::vector<SystemInfoRowMenu> menus;
    std::vector<SystemInfoExport> exports;
};

// Minimal agent replies, one process and one service, each enough for a single-row table.
const std::string kProcesses = "<procs><proc><n>explorer.exe</n><c>3</c></proc></procs>";
const std::string kServices = "<srvcs><srvc><n>Print Spooler</n><sn>Spooler</sn><s>Running</s><m>Auto</m></srvc></srvcs>";

class SystemTabLogicTest : public testing::Test {
protected:
    void SetUp() override {
        platform::MainQueue::install(main);
        logic->setView(&view);
        logic->setDelegate(window);
        logic->viewDidLoad();
    }
    void TearDown() override {
        logic->stopAutoUpdates();
        pool->waitUntilAllOperationsAreFinished();
        main->drain();
        platform::MainQueue::install(nullptr);
    }

    // Searches top-level categories and one level of their subcategories by name. Deeper levels
    // are not searched, and an unknown name gives null.
    NoxaSystemInfoCategory::Ptr category(const std::string& key) {
        for (const auto& top : logic->displayableCategories()) {
            if (top->name() == key) return top;
            if (const auto children = top->subcategories()) {
                for (const auto& child : *children) {
                    if (child->name() == key) return child;
                }
            }
        }
        return nullptr;
    }
    // The agent answers the last request.
    void reply(const std::string& requestName, const std::string& data) {
        // The entry names the request it answers. The test below expects a reply for an earlier
        // request to be dropped.
        const SystemInfoReply entry{"20261215120000000", data, requestName};
        logic->processSystemInfoResponse(&entry);
        // The pool must finish first; draining earlier would run before the parsed result is
        // posted back.
        pool->waitUntilAllOperationsAreFinished();
        main->drain();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<platform::PriorityPool> pool = std::make_shared<platform::PriorityPool>(1);
    std::shared_ptr<SystemTabLogic> logic =
        SystemTabLogic::create(kTabTexts, NoxaSystemInfoDataProcessor::create(kTabTexts, pool));
    std::shared_ptr<FakeSessionWindow> window = std::make_shared<FakeSessionWindow>();
    FakeTabView view;
};

TEST_F(SystemTabLogicTest, TheOutlineListsWhatTheAgentsPlatformHas) {
    std::vector<std::string> names;
    for (const auto& c : logic->displayableCategories()) names.push_back(c->name());
    // The default platform value lists 11 top-level categories; platform 1 narrows them to the
    // five named below.
    EXPECT_EQ(names.size(), 11u) << "a Windows agent has every category";
    window->platform = 1;
    names.clear();
    for (const auto& c : logic->displayableCategories()) names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"system_options", "system_options_1", "system_options_2",
                                               "system_options_3", "system_options_4"}));
}

TEST_F(SystemTabLogicTest, ARefusedCategorySendsNothingAndWarnsOnce) {
    // With system-info events disabled, a click on category 9 is refused before anything is sent.
    window->permissions.DisableSystemInfoEvents = true;
    logic->outlineItemClicked(category("system_options_9"));
    EXPECT_TRUE(view.warnings.empty()) << "the warning is posted to the main queue";
    main->drain();
    EXPECT_EQ(view.warnings, (std::vector<std::string>{"event_warning/category_unavailable/OK"}));
    EXPECT_TRUE(window->requests.empty());
    // The refusal also leaves no loading state and nothing selected.
    EXPECT_FALSE(logic->loading());
    EXPECT_FALSE(logic->selectedCategory());
}

TEST_F(SystemTabLogicTest, AReplyForAnotherCategoryIsDroppedAndLoadingGoesOn) {
    logic->requestCategory(category("system_options_1"));
    // The second request replaces the first, so only servlist is current while both sends are
    // still recorded.
    logic->requestCategory(category("system_options_4"));
    EXPECT_EQ(window->requests, (std::vector<std::string>{"proclist", "servlist"}));
    ASSERT_TRUE(logic->loading());

    reply("proclist", kProcesses);
    EXPECT_TRUE(logic->loading()) << "the slower processes reply does not end the services request";
    EXPECT_TRUE(view.shown.empty());
    EXPECT_TRUE(window->events.empty());
    // The stale processes reply shows no table, emits no event and stores no recent result for
    // data type 2.
    EXPECT_FALSE(logic->dataProcessor()->recentResultForType(2));

    reply("servlist", kServices);
    EXPECT_FALSE(logic->loading());
    // The current reply ends loading and shows table 4 under the upper-cased category key; the
    // window gets one Services event.
    EXPECT_EQ(view.shown, (std::vector<std::string>{"4 SYSTEM_OPTIONS_4"}));
    EXPECT_EQ(window->events, (std::vector<std::string>{"Services"}));
}

TEST_F(SystemTabLogicTest, ExportIsEnabledOnceTheSelectedCategoryHasAResult) {
    logic->requestCategory(category("system_options_4"));
    EXPECT_FALSE(view.exportEnabled);
    // Export is still accepted while disabled: the view receives a request before any result
    // exists.
    logic->exportClick();
    ASSERT_EQ(view.exports.size(), 1u);
    reply("servlist", kServices);
    EXPECT_TRUE(view.exportEnabled);
    logic->exportClick();
    ASSERT_EQ(view.exports.size(), 2u);
    // The export uses the table's unquoted row format, is named serviceslist and carries the
    // window's session identifier.
    EXPECT_EQ(view.exports[1].text, "Print Spooler, Spooler, Running, Auto, \n");
    EXPECT_EQ(view.exports[1].exportName, "serviceslist");
    EXPECT_EQ(view.exports[1].sessionIdentifier, "R-17");
}

TEST_F(SystemTabLogicTest, ThePeriodicRefreshRecordsEveryReplyWithoutLoadingAndStopsAtTheNextRequest) {
    logic->requestCategory(category("system_options_1"));
    reply("proclist", kProcesses);
    const auto processes = logic->tableForDataType(2);
    // Starts a 2 s refresh; each loop turn fires the timer, which sends proclist, and then answers
    // that request.
    logic->updateProcessesEvery(2);
    const size_t loadingChanges = view.loadingShown.size();
    for (int i = 0; i < 3; ++i) {
        clock->advance(2s);
        main->drain();
        reply("proclist", kProcesses);
    }
    // One request from the first call plus three from the timer makes four, and every reply is
    // shown and emits its event.
    EXPECT_EQ(window->requests, (std::vector<std::string>{"proclist", "proclist", "proclist", "proclist"}));
    EXPECT_EQ(window->events, (std::vector<std::string>(4, "Processes")));
    EXPECT_EQ(view.loadingShown.size(), loadingChanges) << "a periodic refresh shows no loading state";

    logic->updateProcessesEvery(5);
    EXPECT_TRUE(processes->autoUpdateRunning());
    // Changing to 5 s keeps the timer running, but a manual refresh stops it. 20 s later the only
    // addition is the manual request, five in all.
    logic->refreshProcess();
    EXPECT_FALSE(processes->autoUpdateRunning());
    clock->advance(20s);
    main->drain();
    EXPECT_EQ(window->requests.size(), 5u);
}

TEST_F(SystemTabLogicTest, AGroupOpensOnlyWhenNoGroupIsOpen) {
    const auto events = category("system_options_8");
    const auto updates = category("system_options_13");
    logic->outlineItemClicked(events);
    ASSERT_EQ(view.expansions, (std::vector<std::string>{"system_options_8 open"}));
    // The logic is told that events is expanded. The next click on updates closes it instead of
    // opening it, and a click on events closes events.
    logic->outlineItemExpanded(events);
    // With the events open, the updates row stays closed and events close.
    logic->outlineItemClicked(updates);
    logic->outlineItemClicked(events);
    EXPECT_EQ(view.expansions, (std::vector<std::string>{"system_options_8 open", "system_options_13 closed",
                                                         "system_options_8 closed"}));
    EXPECT_TRUE(window->requests.empty()) << "a group is never requested";
}

TEST_F(SystemTabLogicTest, TheServicesMenuFollowsTheClickedServicesState) {
    // Allowing delayed autostart turns that menu item on.
    logic->setServiceAutoStartDelayedAllowed(true);
    logic->requestCategory(category("system_options_4"));
    reply("servlist", kServices);
    const auto services = logic->tableForDataType(4);
    // Row -1 and row 1 both fall outside the single-row table.
    services->didDetectLeftClickOnRow(-1);
    services->didDetectLeftClickOnRow(1);
    EXPECT_TRUE(view.menus.empty()) << "a click outside the rows opens no menu";
    services->didDetectLeftClickOnRow(0);
    ASSERT_EQ(view.menus.size(), 1u);
    const auto& menu = view.menus[0];
    EXPECT_EQ(menu.kind, SystemInfoRowMenuKind::Services);
    // The service is Running, so start is off and stop is on; its start type Auto shows as the
    // checked auto.
    EXPECT_EQ(menu.enabled.at("startservice"), false);
    EXPECT_EQ(menu.enabled.at("stopservice"), true);
    EXPECT_EQ(menu.enabled.at("tovanservcheck"), false);
    EXPECT_EQ(menu.enabled.at("autostartdelayed"), true);
    EXPECT_EQ(menu.checkedStartType, "auto");
}

}  // namespace
