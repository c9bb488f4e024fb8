// A category table without its widget: the order of its rows under the
// sort menus, what its cells show, its export text and its periodic
// refresh.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/sysinfo/NoxaSystemInfoTableViewController.h"
#include "viewer/sysinfo/SortedRows.h"
#include "viewer/sysinfo/SystemTabLogic.h"

namespace {

using namespace viewer;
using namespace std::chrono_literals;

// Drives a category table controller directly, with texts that return each key unchanged so
// expected strings compare literally. Every table is built by tableWith, which loads the
// controller and then feeds it one parsed result wrapping the payload. The tests then read rows
// back through numberOfRows, recordAt, cell, groupCell and csvDatasource. The sort test replays a
// fixed sequence of sortByKey calls on one table, because each step's direction and numeric mode
// depend on the step before it. The refresh test installs a headless main queue on a controllable
// clock, so the timer fires only when the clock is advanced and the queue drained.
const SystemInfoTexts kTableTexts = [](const std::string& key) { return key; };

// Sets only name, processor use, memory and identifier, the four fields the sort test orders by;
// every other field keeps its default-constructed value.
SystemInfoProcess process(const char* name, const char* cpu, const char* memory, const char* pid) {
    SystemInfoProcess p;
    p.n = name;
    p.c = cpu;
    p.m = memory;
    p.p = pid;
    return p;
}

// Leaves error at its default, so the table takes this as a successful delivery. The failure test
// does the opposite: it sets error on a result that has no payload.
std::shared_ptr<const NoxaSystemInfoParsingResult> resultOf(SystemInfoPayload payload) {
    auto result = std::make_shared<NoxaSystemInfoParsingResult>();
    result->payload = std::move(payload);
    return result;
}

// Loads the controller before it gets any result, the same order a shown table goes through. Each
// call makes its own controller, so no two tests share sort state.
std::shared_ptr<NoxaSystemInfoTableViewController> tableWith(SystemInfoTableKind kind, SystemInfoPayload payload) {
    auto table = std::make_shared<NoxaSystemInfoTableViewController>(kind, kTableTexts);
    table->didLoadFromNib();
    table->processResult(resultOf(std::move(payload)));
    return table;
}

// Reads every shown row as a process record, so it fits only Processes tables. The name field is
// dereferenced, and every process built in this file sets one.
std::vector<std::string> shownNames(const NoxaSystemInfoTableViewController& table) {
    std::vector<std::string> names;
    for (int64_t row = 0; row < table.numberOfRows(); ++row) names.push_back(*table.recordAt<SystemInfoProcess>(row)->n);
    return names;
}

TEST(SystemInfoTable, ProcessesFollowTheSortMenusStepByStep) {
    // Names, processor use and memory chosen so that every order differs.
    auto table = tableWith(SystemInfoTableKind::Processes,
                           std::vector<SystemInfoProcess>{process("b.exe", "10.1", "900", "12"),
                                                          process("a.exe", "9.5", "15000", "4"),
                                                          process("c.exe", "10.1", "2048", "100")});
    // One expected state after an action: the shown name order, plus the direction and numeric
    // flag that sorting() reports afterwards.
    struct Step {
        const char* action;
        std::vector<std::string> names;
        bool descending;
        bool numeric;
    };
    // Maps each action word to a form of sortByKey. Name and pid pass only the key, memory passes
    // true as a second argument, and cpu passes false and true. The steps show what follows:
    // memory starts descending, and cpu starts ascending and numeric.
    const auto sortBy = [&table](const std::string& action) {
        if (action == "name") table->sortByKey(NoxaSystemInfoProcessesKey::name());
        if (action == "cpu") table->sortByKey(NoxaSystemInfoProcessesKey::CPU(), false, true);
        if (action == "memory") table->sortByKey(NoxaSystemInfoProcessesKey::memory(), true);
        if (action == "pid") table->sortByKey(NoxaSystemInfoProcessesKey::identifier());
    };
    // Worked values. Processor use 10.1, 9.5, 10.1 puts a.exe first when ascending; descending
    // gives b, c, a, so the tie at 10.1 is not reversed. Memory 900, 15000, 2048 descending by
    // value gives a, c, b. Identifiers 12, 4, 100 would order c, b, a as text.
    const Step steps[] = {
        {"start", {"a.exe", "b.exe", "c.exe"}, false, false},
        // The current key again flips the direction.
        {"name", {"c.exe", "b.exe", "a.exe"}, true, false},
        // A new key through the full form starts ascending and numeric:
        // 9.5 before 10.1; ties keep the delivery order.
        {"cpu", {"a.exe", "b.exe", "c.exe"}, false, true},
        {"cpu", {"b.exe", "c.exe", "a.exe"}, true, true},
        // The plain form changes only the key.
        {"name", {"c.exe", "b.exe", "a.exe"}, true, true},
        // Memory starts descending, by value, not as text.
        {"memory", {"a.exe", "c.exe", "b.exe"}, true, false},
        {"memory", {"b.exe", "c.exe", "a.exe"}, false, false},
        // Identifiers are numbers in either mode: 4, 12, 100.
        {"pid", {"a.exe", "b.exe", "c.exe"}, false, false},
    };
    // The start step sorts nothing and checks the state right after loading: ascending by name,
    // numeric off. Every later step builds on the previous state, so reordering the array changes
    // the expected results.
    for (const auto& step : steps) {
        if (std::string(step.action) != "start") sortBy(step.action);
        EXPECT_EQ(shownNames(*table), step.names) << step.action;
        EXPECT_EQ(table->sorting().descending(), step.descending) << step.action;
        EXPECT_EQ(table->sorting().numericCompare(), step.numeric) << step.action;
    }
}

TEST(SystemInfoTable, TextsCompareByCharacterOrWithDigitRunsAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool numeric;
        int expected;
    };
    // Each case is checked in both directions, so expected must be -1, 0 or 1. In numeric mode 9
    // precedes 10 and 007 equals 7. In character mode 9 follows 10 because '9' is above '1', and b
    // follows B. The long digit runs check values beyond ten digits.
    const Case cases[] = {
        {"9", "10", true, -1},      {"9", "10", false, 1},       {"file9.txt", "file10.txt", true, -1},
        {"b", "B", false, 1},       {"007", "7", true, 0},       {"10.1", "9.5", true, 1},
        {"2026-12-14 07:58", "2026-12-14 7:59", true, -1},       {"abc", "abcd", true, -1},
        {"", "", false, 0},         {"12345678901", "9", true, 1},                        {"a1000000000b", "a999999999c", true, 1},
        {"x-1", "x1", true, -1},    {"v9", "va", true, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SortedRows::compareTexts(c.a, c.b, c.numeric), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(SortedRows::compareTexts(c.b, c.a, c.numeric), -c.expected) << c.b << " vs " << c.a;
        // Character-mode cases have no sort key to check, so they stop after the two-way
        // comparison.
        if (!c.numeric) continue;
        // The keys the sort builds order as the comparison does.
        const int keys = SortedRows::compareTexts(SortedRows::numericSortKey(c.a), SortedRows::numericSortKey(c.b), false);
        EXPECT_EQ(keys, c.expected) << "keys of " << c.a << " vs " << c.b;
    }
}

TEST(SystemInfoTable, TablesWithoutAKeyKeepTheDeliveryOrder) {
    // StartList gives no sorting key, so z stays in row 1 and a in row 2 even though name order
    // would swap them; row 0 holds the group marker.
    auto table = tableWith(SystemInfoTableKind::StartList,
                           SystemInfoRows{{"#ISGROUP#", "Run"}, {"z", "1"}, {"a", "2"}});
    EXPECT_FALSE(table->sorting().sortingKey());
    EXPECT_EQ(table->cell(1, "Name").text, "z");
    EXPECT_EQ(table->cell(2, "Name").text, "a");
}

TEST(SystemInfoTable, CellsShowUnitsLevelsAndHeadings) {
    SystemInfoProcess busy = process("busy.exe", "12.5", "2048", "7");
    // ml is given as the text 3, and the MEM column reads it back as the cell's numeric level.
    busy.ml = "3";
    auto processes = tableWith(SystemInfoTableKind::Processes, std::vector<SystemInfoProcess>{busy});
    // The CPU cell becomes a level bar: its text gains " %" and its level is the parsed 12.5. The
    // memory cell only gains a " KB" unit.
    EXPECT_EQ(processes->cell(0, "CPU"), (SystemInfoCell{SystemInfoCell::Kind::LevelBar, "12.5 %", 12.5, false}));
    EXPECT_EQ(processes->cell(0, "Memory").text, "2048 KB");
    EXPECT_EQ(processes->cell(0, "MEM").level, 3);

    SystemInfoApplication unsized;
    unsized.d = "Editor";
    // With no size set, the Size text is empty rather than a bare unit.
    auto applications = tableWith(SystemInfoTableKind::Applications, std::vector<SystemInfoApplication>{unsized});
    EXPECT_EQ(applications->cell(0, "Size").text, "");

    // Driver type codes map to texts: code 1 shows as kernel_driver and code 3 as Unknow.
    auto drivers = tableWith(SystemInfoTableKind::Drivers,
                             std::vector<SystemInfoDriver>{{"a", "1", "a.sys", ""}, {"b", "3", "b.sys", ""}});
    EXPECT_EQ(drivers->cell(0, "Type").text, "kernel_driver");
    EXPECT_EQ(drivers->cell(1, "Type").text, "Unknow");

    // The value 45.7 with unit % becomes a level bar with text 45% (cut to an integer, no space)
    // while the level keeps 45.7. The rpm value just gains its unit after a space.
    auto health = tableWith(SystemInfoTableKind::SystemHealth,
                            SystemInfoRows{{"#ISGROUP#", "CPU", ""}, {"Temperature", "45.7", "%"}, {"Fan", "1200", "rpm"}});
    EXPECT_TRUE(health->isGroupRow(0));
    EXPECT_EQ(health->groupCell(0), (SystemInfoCell{SystemInfoCell::Kind::Text, "CPU", 0, true}));
    EXPECT_EQ(health->cell(1, "SystemValue"), (SystemInfoCell{SystemInfoCell::Kind::LevelBar, "45%", 45.7, false}));
    EXPECT_EQ(health->cell(2, "SystemValue").text, "1200 rpm");

    // A one-field row gets no value cell (Kind None). The text "64 %" becomes a level bar at 64.
    // "n/a %" gives level 0.
    auto dashboard = tableWith(SystemInfoTableKind::Dashboard,
                               SystemInfoRows{{"#ISGROUP#", "Memory"}, {"alone"}, {"used", "64 %"}, {"note", "n/a %"}});
    EXPECT_TRUE(dashboard->isGroupRow(0));
    EXPECT_TRUE(dashboard->groupCell(0).group);
    EXPECT_EQ(dashboard->cell(1, "0").kind, SystemInfoCell::Kind::None);
    EXPECT_EQ(dashboard->cell(2, "1"), (SystemInfoCell{SystemInfoCell::Kind::LevelBar, "64 %", 64, false}));
    EXPECT_EQ(dashboard->cell(3, "1").level, 0);

    // The heading row stands also without adapters.
    auto network = tableWith(SystemInfoTableKind::Network, SystemInfoRows{});
    ASSERT_EQ(network->numberOfRows(), 1);
    EXPECT_EQ(network->cell(0, "0"), (SystemInfoCell{SystemInfoCell::Kind::Text, "network_connections", 0, true}));
}

TEST(SystemInfoTable, ExportsWriteTheShownRowsWithoutQuoting) {
    SystemInfoProcess p = process("explorer.exe", "3", "88120", "4120");
    p.pr = "idle";
    p.tc = "";
    // hc is a single space and tc is empty. The first expected line shows that neither adds a
    // column, while the user field keeps its backslash.
    p.hc = " ";
    p.ua = "ACME\\jdoe";
    p.ml = "2";
    SystemInfoApplication a;
    // The display name contains a comma, and the expected line writes it unquoted.
    a.d = "Editor, Pro";
    a.v = "1.0";
    struct Case {
        const char* name;
        SystemInfoTableKind kind;
        SystemInfoPayload payload;
        std::string expected;
    };
    // Every line of the comma-separated kinds ends with ", " before the newline. Network rows join
    // their fields with no separator. The driver's fourth field x is not written, and an empty
    // Dashboard exports an empty string.
    const Case cases[] = {
        {"empty tc and hc leave no trace", SystemInfoTableKind::Processes, std::vector<SystemInfoProcess>{p},
         "explorer.exe, 3, 4120, 88120, idle, ACME\\jdoe, 2, \n"},
        {"the empty size is left out", SystemInfoTableKind::Applications, std::vector<SystemInfoApplication>{a},
         "Editor, Pro, 1.0, \n"},
        {"drivers export the type code", SystemInfoTableKind::Drivers,
         std::vector<SystemInfoDriver>{{"disk", "3", "disk.sys", "x"}}, "disk, 3, disk.sys, \n"},
        {"the network heading row is not exported", SystemInfoTableKind::Network,
         SystemInfoRows{{"#ISGROUP#", "Adapter"}, {"ip", "10.0.0.2"}}, "#ISGROUP#Adapter\nip10.0.0.2\n"},
        {"start list rows keep their marker", SystemInfoTableKind::StartList,
         SystemInfoRows{{"#ISGROUP#", "Run"}, {"agent", "C:\\agent.exe"}}, "#ISGROUP#, Run, \nagent, C:\\agent.exe, \n"},
        {"no rows", SystemInfoTableKind::Dashboard, SystemInfoRows{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tableWith(c.kind, c.payload)->csvDatasource(), c.expected) << c.name;
}

TEST(SystemInfoTable, AFailedResultChangesNothing) {
    // The table first holds one row from a good result; a later result that carries an error must
    // leave that row in place.
    auto table = tableWith(SystemInfoTableKind::Processes, std::vector<SystemInfoProcess>{process("a", "1", "1", "1")});
    auto failed = std::make_shared<NoxaSystemInfoParsingResult>();
    failed->error = "unreadable";
    table->processResult(failed);
    EXPECT_EQ(table->numberOfRows(), 1);
}

// Returns no data processor and counts update requests, the calls the periodic refresh makes on
// its delegate.
class Requests : public NoxaSystemInfoTableViewControllerDelegate {
public:
    std::shared_ptr<NoxaSystemInfoDataProcessor> systemDataProcessorForTableViewController(
        NoxaSystemInfoTableViewController&) override {
        return nullptr;
    }
    void systemInfoTableViewControllerDidDetectLeftClickForRow(NoxaSystemInfoTableViewController&, int64_t) override {}
    void systemInfoTableViewControllerDidRequestUpdate(NoxaSystemInfoTableViewController&) override { ++updates; }
    int updates = 0;
};

TEST(SystemInfoTable, ThePeriodicRefreshRestartsOnlyForANewInterval) {
    auto clock = std::make_shared<platform::FakeClock>();
    auto main = std::make_shared<platform::HeadlessMainQueue>(clock);
    // Installed before the table is made, so the timer is scheduled on this clock. It is removed
    // at the end so later tests do not reach it.
    platform::MainQueue::install(main);
    auto requests = std::make_shared<Requests>();
    auto table = std::make_shared<NoxaSystemInfoTableViewController>(SystemInfoTableKind::Processes, kTableTexts);
    table->setDelegate(requests);

    // The first firing falls due at 5 s; after 3 s nothing has fired yet.
    table->setAutoUpdateInterval(5);
    clock->advance(3s);
    main->drain();
    // The same interval again does not restart the timer: it fires at 5 s.
    table->setAutoUpdateInterval(5);
    clock->advance(2s);
    main->drain();
    // Exactly one update at 5 s in total, so the repeated call at 3 s kept the schedule instead of
    // moving it to 8 s.
    EXPECT_EQ(requests->updates, 1);
    // A new interval starts anew, one interval from now.
    table->setAutoUpdateInterval(2);
    clock->advance(1s);
    main->drain();
    EXPECT_EQ(requests->updates, 1);
    clock->advance(1s);
    main->drain();
    EXPECT_EQ(requests->updates, 2);
    // Zero stops the timer; ten more seconds bring no update.
    table->setAutoUpdateInterval(0);
    EXPECT_FALSE(table->autoUpdateRunning());
    clock->advance(10s);
    main->drain();
    EXPECT_EQ(requests->updates, 2);
    platform::MainQueue::install(nullptr);
}

}  // namespace
