// The console's uploader from start to quit against the stand-in tool: the
// configured tool is started with its eight arguments, reads the timetable
// saved in the settings window, is paused while a viewer runs and resumed
// after, and is interrupted at quit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "console/app/ConsoleStartup.h"
#include "console/app/VideoUploaderLink.h"
#include "console/uploader/NoxaVideoUploader.h"
#include "console/uploader/NoxaVideoUploaderConfig.h"
#include "console/uploaderui/NoxaTimeSelectionGrid.h"
#include "console/uploaderui/NoxaVideoUploaderSettingsViewController.h"
#include "noxautils/config/Configuration.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/QtApplication.h"

namespace console {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(UploaderRun, TheConfiguredToolRunsWithTheSavedTimetableAndFollowsTheViewers) {
    farlink::test::qtApplication();
    auto clock = std::make_shared<platform::FakeClock>();
    auto main = std::make_shared<platform::HeadlessMainQueue>(clock);
    platform::MainQueue::install(main);
    const fs::path root = fs::path(::testing::TempDir()) / ("uploader-run-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "logs");
    noxa::Configuration::setShared(noxa::Configuration::fromText(std::string("uploader.program = ") + FARLINK_UPLOADER_TOOL));

    // The technician blocks Wednesday 13:00 in the settings window.
    {
        auto config = std::make_shared<NoxaVideoUploaderConfig>(root / "config");
        NoxaVideoUploaderSettingsViewController window(
            config, [](NoxaVideoUploaderConfig& saved) { saved.save(); },
            [](const NoxaVideoUploaderConfig&, bool, std::function<void(bool)>) {});
        window.show();
        window.selectTab(1);
        auto* timing = dynamic_cast<NoxaTimingSettingsViewController*>(window.selectedController());
        ASSERT_NE(timing, nullptr);
        NoxaTimeSelectionGrid* grid = timing->collectionView;
        size_t row = 0;
        while (grid->model().weekdayKeyForRow(row) != "Wed") ++row;
        const QPoint point = grid->cellRect(row * 24 + 13).center();
        QMouseEvent press(QEvent::MouseButtonPress, point, grid->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(grid, &press);
        window.saveAction();
    }

    VideoUploaderLink link((root / "config").string(), (root / "logs").string());
    link.start();
    ASSERT_TRUE(link.uploader());
    ASSERT_TRUE(main->runUntil([&] { return link.uploader()->linkConnected(); }, 20s));
    const auto arguments = linesOf(root / "logs" / "arguments.txt");
    ASSERT_EQ(arguments.size(), 8u);
    EXPECT_EQ(arguments[0], "--configpath");
    EXPECT_EQ(arguments[1], (root / "config").string());
    EXPECT_EQ(arguments[3], (root / "logs").string());
    EXPECT_EQ(arguments[5], link.uploader()->pipeName());
    EXPECT_EQ(arguments[7], "st");

    const auto seen = nlohmann::json::parse(fileText(root / "logs" / "config-seen.cfg"));
    EXPECT_EQ(seen["Schedule"]["Wed"], nlohmann::json::array({13}));
    EXPECT_EQ(seen["General"]["LocalVideoDirectory"], NoxaVideoUploaderConfig::defaultLocalVideoDirectory().string());

    // A viewer starts, a second one, then both end.
    for (size_t count : {1, 2, 0}) {
        switch (uploaderActionForLaunchedCount(std::any(count))) {
            case UploaderAction::pause: link.pause(); break;
            case UploaderAction::resume: link.resume(); break;
            case UploaderAction::none: break;
        }
    }
    ASSERT_TRUE(main->runUntil([&] { return linesOf(root / "logs" / "received.txt").size() >= 2; }, 20s));
    const auto received = linesOf(root / "logs" / "received.txt");
    EXPECT_EQ(received[0].substr(0, 5), "18 2 ");
    EXPECT_EQ(received[1].substr(0, 5), "17 2 ");

    link.stop();
    EXPECT_TRUE(main->runUntil([&] { return !linesOf(root / "logs" / "ended.txt").empty(); }, 20s));
    EXPECT_EQ(linesOf(root / "logs" / "ended.txt"), (std::vector<std::string>{"interrupted"}));

    noxa::Configuration::setShared(noxa::Configuration());
    main->drain();
    platform::MainQueue::install(nullptr);
    fs::remove_all(root);
}

}  // namespace
}  // namespace console
