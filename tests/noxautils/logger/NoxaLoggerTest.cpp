#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "noxautils/dates/Dates.h"
#include "noxautils/log/Log.h"
#include "noxautils/logger/NoxaLogFileManager.h"
#include "noxautils/logger/NoxaLogger.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "support/ScopedTimeZone.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using noxa::LogFileInfo;
using noxa::NoxaLogFileManager;

namespace {

constexpr const char* kApp = "SteerwellViewer";
constexpr auto kWait = std::chrono::seconds(10);

// A local time at UTC+3, the zone every test here runs in.
noxa::WallTime local(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return sys_days(year(y) / mo / d) + hours(h - 3) + minutes(mi) + seconds(s);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string readGzip(const fs::path& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) return "<unreadable>";
    std::string text;
    char buffer[4096];
    int got = 0;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    const bool clean = got == 0 && gzclose(file) == Z_OK;
    return clean ? text : "<corrupt>";
}

// The lines of a text, each checked to start with a time stamp of the form
// "yyyy/MM/dd HH:mm:ss:SSS" and returned without it.
std::vector<std::string> linesAfterTimeStamps(const std::string& text) {
    constexpr std::string_view kShape = "0000/00/00 00:00:00:000";
    std::vector<std::string> rest;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        bool shaped = line.size() >= kShape.size();
        for (size_t i = 0; shaped && i < kShape.size(); ++i) {
            shaped = kShape[i] == '0' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == kShape[i];
        }
        rest.push_back(shaped ? line.substr(kShape.size()) : "<no time stamp> " + line);
    }
    return rest;
}

void touch(const fs::path& path, uintmax_t size = 10) {
    std::ofstream(path) << "old lines\n";
    fs::resize_file(path, size);
}

// One log folder driven by a fake clock: main-queue timers run when the test
// moves the clock, lines are written by a logger of its own.
class NoxaLoggerTest : public testing::Test {
protected:
    void SetUp() override {
        clock_->setWallTime(local(2026, 1, 31, 10));
        fs::create_directories(folder_);
    }
    void TearDown() override { stop(); }

    void start(bool logPid = true) {
        manager_ = NoxaLogFileManager::create(folder_, kApp, clock_, main_);
        logger_ = noxa::makeNoxaLogger(manager_, {.logPid = logPid});
    }
    void stop() {
        logger_.reset();
        manager_.reset();
    }
    // Writes a line and waits for it, so that a clock moved next cannot
    // overtake it.
    void line(const std::string& text) {
        logger_->info(text);
        manager_->flush();
    }

    // Moves the clock, runs what fell due on the main queue, and waits until
    // the log's own queue has done what that asked of it.
    void advance(platform::Duration by) {
        clock_->advance(by);
        main_.drain();
        manager_->flush();
    }
    void advanceTo(noxa::WallTime to) { advance(duration_cast<platform::Duration>(to - clock_->wallNow())); }

    bool waitFor(const std::function<bool()>& condition) { return main_.runUntil(condition, kWait); }

    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(folder_)) all.push_back(entry.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    }
    fs::path file(const std::string& name) const { return folder_ / name; }

    ScopedTimeZone zone_{"<+03>-3"};
    std::shared_ptr<platform::FakeClock> clock_ = std::make_shared<platform::FakeClock>();
    platform::HeadlessMainQueue main_{clock_};
    // The user's folder even when the tests run as root.
    fs::path folder_ = platform::Paths::userLogs() / "Farlink" / "Viewer Steerwell";
    std::shared_ptr<NoxaLogFileManager> manager_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace

TEST_F(NoxaLoggerTest, LinesCarryTimeStampPidAndMessageInOrder) {
    start(true);
    logger_->info("Test::run - first");
    logger_->warn("Test::run - second");
    logger_->error("Test::run - third");
    // The error line is written before the call returns, after the lines
    // handed over before it.
    const std::string afterError = readFile(file("SteerwellViewer_2026_01_31.log"));
    const std::string pid = " [" + std::to_string(getpid()) + "] ";
    EXPECT_EQ(linesAfterTimeStamps(afterError), (std::vector<std::string>{pid + "Test::run - first", pid + "Test::run - second",
                                                                           pid + "Test::run - third"}));
    EXPECT_EQ(afterError.back(), '\n');
}

TEST_F(NoxaLoggerTest, WithoutPidOneBlankSeparatesTimeStampAndText) {
    start(false);
    logger_->error("Test::run - text");
    EXPECT_EQ(linesAfterTimeStamps(readFile(file("SteerwellViewer_2026_01_31.log"))),
              std::vector<std::string>{" Test::run - text"});
}

TEST_F(NoxaLoggerTest, TheLevelMaskKeepsDebugAndVerboseOut) {
    start(false);
    const auto previous = spdlog::default_logger();
    spdlog::set_default_logger(logger_);
    noxa::log::error("Test::run - error");
    noxa::log::warning("Test::run - warning");
    noxa::log::info("Test::run - info");
    noxa::log::debug("Test::run - debug");
    noxa::log::verbose("Test::run - verbose");
    noxa::log::levelMask = noxa::log::kError | noxa::log::kDebug;
    noxa::log::info("Test::run - info when masked");
    noxa::log::debug("Test::run - debug when asked for");
    noxa::log::levelMask = noxa::log::kError | noxa::log::kWarning | noxa::log::kInfo;
    spdlog::set_default_logger(previous);
    manager_->flush();
    const std::string text = readFile(file("SteerwellViewer_2026_01_31.log"));
    for (const char* written : {"- error\n", "- warning\n", "- info\n", "- debug when asked for\n"}) {
        EXPECT_NE(text.find(written), std::string::npos) << written;
    }
    for (const char* dropped : {"- debug\n", "- verbose\n", "- info when masked\n"}) {
        EXPECT_EQ(text.find(dropped), std::string::npos) << dropped;
    }
}

TEST_F(NoxaLoggerTest, TellsLogFilesFromOtherFiles) {
    start();
    const std::pair<const char*, bool> cases[] = {
        {"SteerwellViewer_2024_01_31.log", true},
        {"SteerwellViewer_2024_01_31 2.log", true},
        {"SteerwellViewer_2024_01_31.log.gz", true},
        {"SteerwellViewer_1.log", true},
        {"SteerwellViewer_\u0663.log", true},  // any decimal digit: ARABIC-INDIC THREE
        {"temp-SteerwellViewer_2024_01_31.log.gz", false},
        {"HubfoldViewer_2024_01_31.log", false},
        {"SteerwellViewer_x.log", false},
        {"SteerwellViewer_.log", false},
        {"SteerwellViewer_", false},
        {"SteerwellViewer_2024_01_31.txt", false},
        {"SteerwellViewer_2024_01_31.log.zip", false},
    };
    for (const auto& [name, isLogFile] : cases) EXPECT_EQ(manager_->isLogFile(name), isLogFile) << name;

    const LogFileInfo plain{folder_ / "App_2024_01_31.log"};
    EXPECT_FALSE(plain.isCompressed());
    EXPECT_EQ(plain.tempFilePathByAppendingPathExtension("gz"), folder_ / "temp-App_2024_01_31.log.gz");
    EXPECT_EQ(plain.fileNameByAppendingPathExtension("gz"), "App_2024_01_31.log.gz");
    const LogFileInfo compressed{folder_ / "App_2024_01_31.log.gz"};
    EXPECT_TRUE(compressed.isCompressed());
    EXPECT_EQ(compressed.fileNameByAppendingPathExtension("gz"), "App_2024_01_31.log.gz");
}

TEST_F(NoxaLoggerTest, RollsAtLocalMidnightAndCompressesTheOldFile) {
    start();
    line("day one");
    advanceTo(local(2026, 1, 31, 23, 59, 59));
    line("day one, late");
    EXPECT_EQ(names(), std::vector<std::string>{"SteerwellViewer_2026_01_31.log"});

    advance(seconds(1));
    line("day two");
    ASSERT_TRUE(waitFor([&] { return fs::exists(file("SteerwellViewer_2026_01_31.log.gz")); }));
    ASSERT_TRUE(waitFor([&] { return !manager_->isCompressing(); }));
    EXPECT_EQ(names(), (std::vector<std::string>{"SteerwellViewer_2026_01_31.log.gz", "SteerwellViewer_2026_02_01.log"}));
    const std::string old = readGzip(file("SteerwellViewer_2026_01_31.log.gz"));
    EXPECT_NE(old.find("day one\n"), std::string::npos);
    EXPECT_NE(old.find("day one, late\n"), std::string::npos);
    EXPECT_EQ(old.find("day two"), std::string::npos);

    // The timer is armed again for the next midnight.
    advanceTo(local(2026, 2, 2));
    line("day three");
    EXPECT_TRUE(fs::exists(file("SteerwellViewer_2026_02_02.log")));
}

TEST_F(NoxaLoggerTest, AFurtherFileOfOneDayIsNumberedAndNeverTakesACompressedName) {
    start();
    line("first");
    manager_->rollLog();
    line("second");
    EXPECT_TRUE(fs::exists(file("SteerwellViewer_2026_01_31 2.log")));
    ASSERT_TRUE(waitFor([&] { return fs::exists(file("SteerwellViewer_2026_01_31.log.gz")) && !manager_->isCompressing(); }));

    // With the first file compressed its plain name is free on disk, yet a
    // new file must not take it: its archive would overwrite the first one.
    manager_->rollLog();
    line("third");
    ASSERT_TRUE(waitFor([&] { return fs::exists(file("SteerwellViewer_2026_01_31 2.log.gz")) && !manager_->isCompressing(); }));
    EXPECT_EQ(names(), (std::vector<std::string>{"SteerwellViewer_2026_01_31 2.log.gz", "SteerwellViewer_2026_01_31 3.log",
                                                 "SteerwellViewer_2026_01_31.log.gz"}));
    EXPECT_EQ(readGzip(file("SteerwellViewer_2026_01_31.log.gz")).find("second"), std::string::npos);
    const auto files = manager_->sortedLogFileInfos();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].attempt, 3u);
    EXPECT_EQ(files[2].attempt, 1u);
}

TEST_F(NoxaLoggerTest, KeepsFifteenLogFilesAndLeavesOtherFilesAlone) {
    for (unsigned day = 1; day <= 15; ++day) {
        touch(file(fmt::format("SteerwellViewer_2026_01_{:02d}.log{}", day, day % 2 ? ".gz" : "")));
    }
    const std::vector<std::string> strangers = {"temp-SteerwellViewer_2025_12_01.log.gz", "OtherApp_2025_12_01.log",
                                                "SteerwellViewer_x.log", "notes.txt"};
    for (const auto& name : strangers) touch(file(name));
    start();
    line("today");
    EXPECT_EQ(manager_->sortedLogFileInfos().size(), 15u);
    EXPECT_FALSE(fs::exists(file("SteerwellViewer_2026_01_01.log.gz")));
    EXPECT_TRUE(fs::exists(file("SteerwellViewer_2026_01_02.log")));
    EXPECT_TRUE(fs::exists(file("SteerwellViewer_2026_01_31.log")));
    for (const auto& name : strangers) EXPECT_TRUE(fs::exists(file(name))) << name;
}

TEST_F(NoxaLoggerTest, KeepsWithinTheDiskQuota) {
    // Sparse files: their sizes count without taking the space.
    touch(file("SteerwellViewer_2026_01_28.log.gz"), 5 * 1024 * 1024);
    touch(file("SteerwellViewer_2026_01_29.log.gz"), 9 * 1024 * 1024);
    touch(file("SteerwellViewer_2026_01_30.log.gz"), 12 * 1024 * 1024);
    start();
    line("today");
    EXPECT_EQ(names(), (std::vector<std::string>{"SteerwellViewer_2026_01_30.log.gz", "SteerwellViewer_2026_01_31.log"}));
}

TEST_F(NoxaLoggerTest, ARestartReusesTodaysFileAndRollsYesterdays) {
    start();
    line("before restart");
    stop();
    start();
    line("after restart");
    EXPECT_EQ(names(), std::vector<std::string>{"SteerwellViewer_2026_01_31.log"});
    const std::string text = readFile(file("SteerwellViewer_2026_01_31.log"));
    EXPECT_LT(text.find("before restart"), text.find("after restart"));
    stop();

    // Started on the next day: a new file at once, and the first roll check
    // and scan compress yesterday's.
    clock_->setWallTime(local(2026, 2, 1, 8));
    start();
    line("next day");
    advance(NoxaLogFileManager::kFirstScanDelay);
    ASSERT_TRUE(waitFor([&] { return fs::exists(file("SteerwellViewer_2026_01_31.log.gz")) && !manager_->isCompressing(); }));
    EXPECT_EQ(names(), (std::vector<std::string>{"SteerwellViewer_2026_01_31.log.gz", "SteerwellViewer_2026_02_01.log"}));
}

TEST_F(NoxaLoggerTest, AFailedCompressionKeepsTheFileAndIsRetriedAfter900Seconds) {
    start();
    line("day one");
    // A folder in the way of the temporary file makes the compression fail,
    // whoever runs the test.
    const fs::path blocker = file("temp-SteerwellViewer_2026_01_31.log.gz");
    fs::create_directory(blocker);
    // The start's own scan and roll check run first, as they do hours
    // before a midnight: moved there in one step, the clock would fire them
    // with the roll, and a scan that came after the failure would compress
    // at once.
    advance(NoxaLogFileManager::kFirstScanDelay);
    advanceTo(local(2026, 2, 1));
    ASSERT_TRUE(waitFor([&] { return !fs::exists(blocker) && !manager_->isCompressing(); }));
    EXPECT_TRUE(fs::exists(file("SteerwellViewer_2026_01_31.log")));

    advance(NoxaLogFileManager::kRetryAfterFailedCompression - seconds(1));
    EXPECT_FALSE(manager_->isCompressing());
    EXPECT_FALSE(fs::exists(file("SteerwellViewer_2026_01_31.log.gz")));

    advance(seconds(1));
    ASSERT_TRUE(waitFor([&] { return fs::exists(file("SteerwellViewer_2026_01_31.log.gz")) && !manager_->isCompressing(); }));
    EXPECT_FALSE(fs::exists(file("SteerwellViewer_2026_01_31.log")));
    EXPECT_EQ(readGzip(file("SteerwellViewer_2026_01_31.log.gz")).find("day one\n") == std::string::npos, false);
}

TEST_F(NoxaLoggerTest, ASetClockRollsAndRearmsTheTimerForTheNewMidnight) {
    start();
    const auto previous = spdlog::default_logger();
    spdlog::set_default_logger(logger_);
    line("before");
    // Monotonic time stays; the calendar jumps to 16:00 two days later.
    clock_->setWallTime(local(2026, 2, 2, 16));
    manager_->receiveTimeChangeNotification();
    manager_->flush();
    line("after");
    spdlog::set_default_logger(previous);
    const std::string both = readFile(file("SteerwellViewer_2026_01_31.log")) + readFile(file("SteerwellViewer_2026_02_02.log"));
    EXPECT_NE(both.find("] NoxaLogFileManager::receiveTimeChangeNotification - System time was changed!\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(file("SteerwellViewer_2026_02_02.log")));

    // Eight hours on is the new midnight; the old timer would wait fourteen.
    advance(hours(8));
    line("new day");
    EXPECT_TRUE(fs::exists(file("SteerwellViewer_2026_02_03.log")));
}

TEST_F(NoxaLoggerTest, WakingOnALaterDayRolls) {
    start();
    line("before sleep");
    clock_->setWallTime(local(2026, 2, 1, 9));  // monotonic time stood still
    manager_->receiveWakeNotification();
    line("after wake");
    EXPECT_TRUE(fs::exists(file("SteerwellViewer_2026_02_01.log")));
    ASSERT_TRUE(waitFor([&] { return fs::exists(file("SteerwellViewer_2026_01_31.log.gz")) && !manager_->isCompressing(); }));
}

TEST_F(NoxaLoggerTest, AFileOlderThanADayIsRolledAtTheNextLine) {
    start();
    line("opened");
    // The calendar moves while no timer runs: only the age tells.
    clock_->setWallTime(local(2026, 2, 1, 10));
    line("a day later");
    EXPECT_EQ(readFile(file("SteerwellViewer_2026_01_31.log")).find("a day later"), std::string::npos);
    EXPECT_NE(readFile(file("SteerwellViewer_2026_02_01.log")).find("a day later"), std::string::npos);
}

TEST(NoxaLoggerSetUp, FoldersFollowTheApplicationPath) {
    const fs::path base = noxa::NoxaLogsBaseFolder();
    EXPECT_EQ(base, platform::Paths::logs());
    const std::pair<const char*, fs::path> cases[] = {
        {"/Farlink/Viewer Steerwell/", base / "Farlink" / "Viewer Steerwell"},
        {"Farlink/YelmConsole", base / "Farlink" / "YelmConsole"},
        {"//JessaWexo//Viewer/", base / "JessaWexo" / "Viewer"},
        {"", base},
    };
    for (const auto& [appPath, folder] : cases) EXPECT_EQ(noxa::NoxaLogsFolderForAppPath(appPath), folder) << appPath;
}

TEST(NoxaLoggerSetUp, InstallsTheDefaultLogger) {
    // Nothing is logged here: as root the folder would be the system's.
    platform::MainQueue::install(std::make_shared<platform::HeadlessMainQueue>());
    const auto previous = spdlog::default_logger();
    auto manager = noxa::initDefaultNoxaLoggerForAppPath("/Farlink/YelmConsole/", "Farlink_Console");
    const auto installed = spdlog::default_logger();
    spdlog::set_default_logger(previous);
    EXPECT_EQ(manager->logsDirectory(), noxa::NoxaLogsFolderForAppPath("/Farlink/YelmConsole/"));
    EXPECT_EQ(manager->appName(), "Farlink_Console");
    EXPECT_NE(installed, previous);
    EXPECT_EQ(installed->level(), spdlog::level::trace);
    manager.reset();
    platform::MainQueue::install(nullptr);
}
