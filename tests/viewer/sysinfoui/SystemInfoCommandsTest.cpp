// Service and process commands from the System tab's row menus, offscreen:
// the tab's feature sends each as a command packet that the simulated
// agent reads, shows the pending state in the row, asks before ending a
// process, hands monitoring checks to the session hub instead of the agent,
// and after the agent's answer reloads the list with the service's new
// state.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "fixtures/FakeAgentSystemInfo.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/QtApplication.h"
#include "support/RecordingSender.h"
#include "viewer/sysinfo/NoxaSystemInfoDataTypeConverter.h"
#include "viewer/sysinfoui/NoxaSystemInfoTableView.h"
#include "viewer/sysinfoui/SystemInfoTabFeature.h"

namespace {

using namespace std::chrono_literals;
using namespace viewer;

// The enum values as indexes into both the logic's `tables()` and the controller's `tablePage`.
constexpr size_t kProcessesTable = size_t(SystemInfoTableKind::Processes);
constexpr size_t kServicesTable = size_t(SystemInfoTableKind::Services);

// A command packet's text without its magic id, which is fresh each time.
std::string withoutMagicId(const noxa::Bytes& packet) {
    // Replaces the whole magicid element with an empty tag, so that two packets differing only in
    // that fresh id compare equal.
    return std::regex_replace(std::string(packet.begin(), packet.end()), std::regex("<magicid>[^<]*</magicid>"),
                              "<magicid/>");
}

class SystemInfoCommandsTest : public testing::Test {
protected:
    // The shared clock and main queue are installed before the feature is built, so its timers and
    // posts use the fake ones. The host turns both monitoring checks on and records each check
    // name instead of sending it. `sessionInterfaceBuilt` must come before `tabEntries`, which is
    // expected to yield exactly one page.
    void SetUp() override {
        farlink::test::qtApplication();
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        SystemInfoTabHost host;
        host.channel = [this] { return channel; };
        host.permissions = [] {
            SessionPermissions permissions;
            permissions.IsProcCheckActive = true;
            permissions.IsServCheckActive = true;
            return permissions;
        };
        host.autoStartDelayedAllowed = [] { return true; };
        host.handleTovanProcChecks = [this](const std::string& name) { processChecks.push_back(name); };
        host.handleTovanSrvChecks = [this](const std::string& name) { serviceChecks.push_back(name); };
        host.texts = [](const std::string& key) { return key; };
        feature = std::make_shared<SystemInfoTabFeature>(host);
        SessionWindowContext windows;
        windows.platform = 0;
        feature->sessionInterfaceBuilt(windows);
        const auto entries = feature->tabEntries();
        ASSERT_EQ(entries.size(), 1u);
        // The page is cast to the controller type and owned by `page`, which is destroyed before
        // the feature in `TearDown`.
        page.reset(static_cast<NoxaSystemInfoViewController*>(entries[0].makePage(nullptr)));
        page->resize(1000, 520);
        page->show();
    }
    void TearDown() override {
        page.reset();
        feature.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    // Hands what the tab sent since the last time to the agent, and the
    // agent's answers back to the channel; false when there was nothing.
    bool deliver() {
        // Copies the not-yet-delivered packets under the sender's lock and advances `delivered`,
        // then releases the lock before feeding answers to the channel. That way the mutex is not
        // held while the channel handles answers that may send again.
        std::vector<std::pair<uint32_t, noxa::Bytes>> sent;
        {
            std::lock_guard lock(sender->mutex);
            sent.assign(sender->sent.begin() + std::ptrdiff_t(delivered), sender->sent.end());
            delivered = sender->sent.size();
        }
        for (const auto& [type, data] : sent) {
            // The agent may answer one packet with several; each goes to the channel with its own
            // type.
            for (const auto& [answerType, body] : agent.answer(type, data)) {
                channel->ProcessSystemInfoPacket(answerType, body);
            }
        }
        return !sent.empty();
    }
    // Runs the tab and the agent until the tab has nothing more to say.
    void exchange() {
        // Drains at least once, then repeats for as long as a delivery round found something new,
        // so chains of request and answer run to the end.
        do {
            main->drain();
        } while (deliver());
    }
    // Shows a category's table with the agent's list; true once its rows are there.
    bool show(size_t table) {
        // Asks for the table's category, runs the exchange, then waits up to 10s for rows to
        // appear and for the logic to stop loading.
        feature->logic()->requestCategory(feature->logic()->tables()[table]->category());
        exchange();
        return main->runUntil([&] { return rowCount(table) > 0 && !feature->logic()->loading(); }, 10s);
    }
    int rowCount(size_t table) { return page->tablePage(table)->tableView()->model()->rowCount(); }
    QString cell(size_t table, int row, int column) {
        QAbstractItemModel* model = page->tablePage(table)->tableView()->model();
        return model->data(model->index(row, column)).toString();
    }
    void select(size_t table, int row) {
        QTableView* view = page->tablePage(table)->tableView();
        view->clearSelection();
        // A row of -1 leaves nothing selected.
        if (row >= 0) view->selectRow(row);
    }
    // Chooses an item of the row menu, as the technician would.
    void choose(SystemInfoRowMenuKind kind, const char* item) {
        // Builds a fresh menu for the kind and triggers the action found by object name, as a menu
        // choice would. The unique_ptr destroys the menu afterwards, so a command that depends on
        // the menu's event ending is still waiting in the main queue.
        SystemInfoRowMenu spec;
        spec.kind = kind;
        std::unique_ptr<QMenu> menu(page->buildRowMenu(spec, nullptr));
        QAction* action = menu->findChild<QAction*>(item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    std::vector<std::string> commandsAtAgent() {
        // Delivers first, so anything still pending reaches the agent before its command list is
        // read.
        deliver();
        std::vector<std::string> texts;
        for (const auto& text : agent.commands()) texts.push_back(withoutMagicId(noxa::Bytes(text.begin(), text.end())));
        return texts;
    }
    QMessageBox* confirmation() { return page->findChild<QMessageBox*>("endProcessConfirmation"); }
    void answerConfirmation(const QString& button) {
        QMessageBox* box = confirmation();
        ASSERT_NE(box, nullptr);
        // Clicks each button whose text matches; draining afterwards runs any reaction the click
        // queued.
        for (QAbstractButton* candidate : box->buttons()) {
            if (candidate->text() == button) candidate->click();
        }
        main->drain();
    }

    // The main queue runs on the fake clock, so delayed work waits until `clock->advance`.
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    // How many entries of `sender->sent` have already gone to the agent.
    size_t delivered = 0;
    std::shared_ptr<farlink::test::RecordingSender> sender = std::make_shared<farlink::test::RecordingSender>();
    std::shared_ptr<SystemInfoChannel> channel = std::make_shared<SystemInfoChannel>(sender);
    fixtures::FakeAgentSystemInfo agent;
    std::shared_ptr<SystemInfoTabFeature> feature;
    std::unique_ptr<NoxaSystemInfoViewController> page;
    std::vector<std::string> processChecks;
    std::vector<std::string> serviceChecks;
};

// The fixture agent's services, in the table's order by name: "Print
// Spooler" (Spooler, running), then "Windows Update" (wuauserv, stopped).
struct ServiceCase {
    const char* item;
    int row;
    const char* sent;     // the command at the agent, magic id left out
    // Null means the state column keeps its value from before the command.
    const char* stateAfter;  // column 1 of the row at once
};

class ServiceCommands : public SystemInfoCommandsTest, public testing::WithParamInterface<ServiceCase> {};

// After the trigger nothing has reached the agent; after one drain exactly the expected command
// has. The acted-on row shows its new state at once, while the other row keeps its own: Stopped
// when row 0 was acted on, Running otherwise.
TEST_P(ServiceCommands, ReachTheAgentAndShowTheirPendingStateAtOnce) {
    const ServiceCase& c = GetParam();
    ASSERT_TRUE(show(kServicesTable));
    ASSERT_EQ(cell(kServicesTable, 0, 0), "Print Spooler");
    const QString before = cell(kServicesTable, c.row, 1);
    select(kServicesTable, c.row);
    choose(SystemInfoRowMenuKind::Services, c.item);
    EXPECT_TRUE(commandsAtAgent().empty()) << "the command waits for the menu's event to end";
    main->drain();
    EXPECT_EQ(commandsAtAgent(), std::vector<std::string>{c.sent});
    EXPECT_EQ(cell(kServicesTable, c.row, 1).toStdString(), c.stateAfter ? c.stateAfter : before.toStdString());
    EXPECT_EQ(cell(kServicesTable, 1 - c.row, 1), c.row == 0 ? "Stopped" : "Running") << "only that row changes";
}

// Each case is named after its menu item. A restart shows "Stop Pending" first, and changes to the
// start type leave the state column alone.
INSTANTIATE_TEST_SUITE_P(
    Table, ServiceCommands,
    testing::Values(
        ServiceCase{"startservice", 1, "<req>start_service</req><magicid/><service_name>wuauserv</service_name>",
                    "Start Pending"},
        ServiceCase{"stopservice", 0, "<req>stop_service</req><magicid/><service_name>Spooler</service_name>",
                    "Stop Pending"},
        ServiceCase{"restartservice", 0, "<req>restart_service</req><magicid/><service_name>Spooler</service_name>",
                    "Stop Pending"},
        ServiceCase{"auto", 1,
                    "<req>set_service_start_type</req><magicid/><service_name>wuauserv</service_name>"
                    "<start_mode>auto</start_mode>",
                    nullptr},
        ServiceCase{"manual", 0,
                    "<req>set_service_start_type</req><magicid/><service_name>Spooler</service_name>"
                    "<start_mode>manual</start_mode>",
                    nullptr},
        ServiceCase{"disabled", 0,
                    "<req>set_service_start_type</req><magicid/><service_name>Spooler</service_name>"
                    "<start_mode>disabled</start_mode>",
                    nullptr},
        ServiceCase{"autostartdelayed", 0,
                    "<req>set_service_start_type</req><magicid/><service_name>Spooler</service_name>"
                    "<start_mode>auto_delayed_start</start_mode>",
                    nullptr}),
    [](const auto& info) { return std::string(info.param.item); });

// The first exchange delivers the start command and the agent's answer, but the channel holds that
// answer for `kCommandResponseDelay`, so a drain alone sends nothing. Only after the clock
// advances does the tab ask for the services again, and the reloaded row reads Running.
TEST_F(SystemInfoCommandsTest, TheAgentsAnswerReloadsTheListWithTheNewState) {
    ASSERT_TRUE(show(kServicesTable));
    select(kServicesTable, 1);
    choose(SystemInfoRowMenuKind::Services, "startservice");
    main->drain();
    EXPECT_EQ(cell(kServicesTable, 1, 1), "Start Pending");
    exchange();  // the command reaches the agent, which answers 150
    const size_t sentBefore = sender->sent.size();
    main->drain();
    EXPECT_EQ(sender->sent.size(), sentBefore) << "the answer is handed on half a second later";
    clock->advance(SystemInfoChannel::kCommandResponseDelay);
    exchange();  // the tab asks for the services again
    ASSERT_TRUE(main->runUntil([&] { return cell(kServicesTable, 1, 1) == "Running"; }, 10s));
    EXPECT_EQ(cell(kServicesTable, 1, 0), "Windows Update");
    EXPECT_FALSE(feature->logic()->loading());
}

// With no row selected, neither the start command nor the service check may leave, and ending a
// process raises no confirmation at all.
TEST_F(SystemInfoCommandsTest, CommandsWithoutASelectedRowSendNothing) {
    ASSERT_TRUE(show(kServicesTable));
    select(kServicesTable, -1);
    choose(SystemInfoRowMenuKind::Services, "startservice");
    choose(SystemInfoRowMenuKind::Services, "tovanservcheck");
    main->drain();
    EXPECT_TRUE(commandsAtAgent().empty());
    EXPECT_TRUE(serviceChecks.empty());
    ASSERT_TRUE(show(kProcessesTable));
    select(kProcessesTable, -1);
    choose(SystemInfoRowMenuKind::Processes, "endprocess");
    EXPECT_EQ(confirmation(), nullptr) << "nothing to ask about";
}

// The service check hands over the row's column 0 text, the display name, and leaves the state
// column untouched. The process check also hands over column 0 text. Neither reaches the agent.
TEST_F(SystemInfoCommandsTest, MonitoringChecksGoToTheHubByNameAndNeverToTheAgent) {
    ASSERT_TRUE(show(kServicesTable));
    select(kServicesTable, 0);
    choose(SystemInfoRowMenuKind::Services, "tovanservcheck");
    main->drain();
    EXPECT_EQ(serviceChecks, std::vector<std::string>{"Print Spooler"}) << "the display name, not Spooler";
    EXPECT_EQ(cell(kServicesTable, 0, 1), "Running");

    ASSERT_TRUE(show(kProcessesTable));
    select(kProcessesTable, 0);
    const std::string first = cell(kProcessesTable, 0, 0).toStdString();
    choose(SystemInfoRowMenuKind::Processes, "tovanproccheck");
    EXPECT_EQ(processChecks, std::vector<std::string>{first});
    EXPECT_TRUE(commandsAtAgent().empty());
}

// The confirmation must be window-modal, with the key texts and two buttons; "no" sends nothing.
// On the second try the selection moves to row 2 while the question is open, and the kill command
// must carry the value read from the third record, not the first.
TEST_F(SystemInfoCommandsTest, EndingAProcessAsksFirstAndActsOnTheRowSelectedAtTheAnswer) {
    ASSERT_TRUE(show(kProcessesTable));
    const auto* table = feature->logic()->tables()[kProcessesTable].get();
    select(kProcessesTable, 0);
    choose(SystemInfoRowMenuKind::Processes, "endprocess");
    QMessageBox* box = confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "end_process");
    EXPECT_EQ(box->informativeText(), "end_process_confirm");
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(0xF5, 0xF8, 0xFB));
    if (const char* folder = std::getenv("FARLINK_SCREENSHOT_DIR")) {
        box->grab().save(QString(folder) + "/systemtab-end-process.png");
    }
    answerConfirmation("no");
    EXPECT_TRUE(commandsAtAgent().empty()) << "\"no\" sends nothing";

    choose(SystemInfoRowMenuKind::Processes, "endprocess");
    select(kProcessesTable, 2);  // the selection moves while the question shows
    answerConfirmation("yes");
    const std::string pid = *table->recordAt<SystemInfoProcess>(2)->p;
    EXPECT_EQ(commandsAtAgent(), std::vector<std::string>{"<req>kill</req><magicid/><pid>" + pid + "</pid>"});
}

}  // namespace
