/*
 * Tests the controller that saves text to a file through a save sheet and reports the outcome to a
 * delegate. FakeSheet stands for the window: it records the request the controller shows and keeps
 * the callback, so a test can answer later with a path or cancel. Writing goes through a queue of
 * its own, and outcomes arrive on the main queue. The fixture replaces the main queue with a
 * headless one and runs it until the delegate has heard enough outcomes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "support/ScopedTimeZone.h"
#include "viewer/app/dialogs/NoxaTxtExportController.h"

using viewer::NoxaTxtExportController;
using viewer::TxtExportSheetRequest;
namespace fs = std::filesystem;

namespace {

// Records each outcome in arrival order, and for a failure the error given, which may be nullopt.
struct RecordingDelegate : viewer::NoxaCSVExportControllerDelegate {
    void systemInfoExportControllerDidCanel(NoxaTxtExportController&) override { events.push_back("cancel"); }
    void systemInfoExportController(NoxaTxtExportController&, const std::optional<std::error_code>& error) override {
        events.push_back("fail");
        errors.push_back(error);
    }
    void systemInfoExportControllerDidSucceed(NoxaTxtExportController&) override { events.push_back("success"); }

    std::vector<std::string> events;
    std::vector<std::optional<std::error_code>> errors;
};

// A window whose save sheet the test answers.
struct FakeSheet : viewer::TxtExportSheet {
    // Does not answer at once; the test calls answer later, as a user would.
    void begin(const TxtExportSheetRequest& shown,
               std::function<void(std::optional<fs::path>)> answerSheet) override {
        request = shown;
        answer = std::move(answerSheet);
    }
    std::optional<TxtExportSheetRequest> request;
    std::function<void(std::optional<fs::path>)> answer;
};

std::string exportedContentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class TxtExport : public testing::Test {
protected:
    // Installed before any export, so the controller's outcomes are posted to this queue.
    void SetUp() override { platform::MainQueue::install(main); }
    void TearDown() override {
        // The controller is released while the test queue is still installed.
        controller.reset();
        platform::MainQueue::install(nullptr);
    }

    // Runs the main queue until the delegate has heard `count` outcomes.
    void waitForEvents(size_t count) {
        // Gives up after ten seconds rather than hanging; drain then runs whatever is still
        // queued.
        EXPECT_TRUE(main->runUntil([&] { return delegate->events.size() >= count; }, std::chrono::seconds(10)));
        main->drain();
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<NoxaTxtExportController> controller = NoxaTxtExportController::initWithDelegate(delegate);
};

}  // namespace

TEST_F(TxtExport, TheSheetProposesNameFolderAndType) {
    // The proposed name is the prefix, the request id and the local date joined by underscores, so
    // both the time zone and the clock are fixed.
    ScopedTimeZone zone("Asia/Tokyo");
    auto clock = std::make_shared<platform::FakeClock>();
    // 2024-01-02 20:00 GMT is already the 3rd in Tokyo.
    clock->setWallTime(noxa::WallTime(std::chrono::seconds(1704225600)));
    platform::Clock::setShared(clock);
    FakeSheet sheet;
    controller->exportData("text", "command_line_output", "REQ-7", sheet);
    // The shared clock is reset right after exportData, so only the proposal sees the fixed time.
    platform::Clock::setShared(nullptr);
    ASSERT_TRUE(sheet.request.has_value());
    EXPECT_EQ(sheet.request->proposedName, "command_line_output_REQ-7_20240103");
    EXPECT_EQ(sheet.request->startingFolder, platform::Paths::documents());
    EXPECT_EQ(sheet.request->allowedFileType, "txt");
}

// A new file holds the text; exporting again into it keeps the first text
// and adds the second after it.
TEST_F(TxtExport, WritesANewFileAndAppendsToAnExistingOne) {
    const fs::path file = platform::Paths::home() / "out.txt";
    FakeSheet sheet;
    // The non-ASCII text shows the bytes are written unchanged.
    controller->exportData("Grüße, first\n", "output", "1", sheet);
    sheet.answer(file);
    waitForEvents(1);
    EXPECT_EQ(exportedContentOf(file), "Grüße, first\n");

    controller->exportData("second\n", "output", "1", sheet);
    // Answering without an extension writes to out.txt, the sheet's type being appended, so this
    // export lands in the same file.
    sheet.answer(platform::Paths::home() / "out");  // the sheet's type is added
    // performDataExport skips the sheet and writes straight to the path. By the time three
    // successes are heard, both later texts follow the first in call order.
    controller->performDataExport("third\n", file);
    waitForEvents(3);
    EXPECT_EQ(exportedContentOf(file), "Grüße, first\nsecond\nthird\n");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"success", "success", "success"}));
}

TEST_F(TxtExport, CancellingWritesNothing) {
    FakeSheet sheet;
    controller->exportData("text", "output", "1", sheet);
    // Answering the sheet with nullopt yields only the cancel outcome.
    sheet.answer(std::nullopt);
    waitForEvents(1);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"cancel"}));
    EXPECT_FALSE(fs::exists(platform::Paths::home() / "output_1.txt"));
}

TEST_F(TxtExport, FailuresReachTheDelegate) {
    const fs::path folder = platform::Paths::home() / "a folder";
    fs::create_directories(folder);
    const struct {
        fs::path file;
        std::optional<std::error_code> expected;
    } cases[] = {
        // The file cannot be made: no error is given.
        {platform::Paths::home() / "missing" / "out.txt", std::nullopt},
        // The file cannot be opened: its error is given.
        {folder, std::error_code(EISDIR, std::system_category())},
        // The text does not fit: a failure, not a success.
        {"/dev/full", std::error_code(ENOSPC, std::system_category())},
    };
    // Each case adds one outcome, so waiting for i+1 events finds this case's failure at index i.
    // /dev/full opens but fails on writing with ENOSPC, which reaches the delegate as a failure.
    for (size_t i = 0; i < std::size(cases); ++i) {
        controller->performDataExport("text", cases[i].file);
        waitForEvents(i + 1);
        ASSERT_EQ(delegate->events.size(), i + 1);
        EXPECT_EQ(delegate->events[i], "fail") << "case " << i;
        EXPECT_EQ(delegate->errors.at(i), cases[i].expected) << "case " << i;
    }
}

// A delegate that answers none of the operations, or one that is gone, is
// simply not told.
TEST_F(TxtExport, DelegatesThatDoNotListenAreNotTold) {
    // A base delegate that overrides none of the callbacks, and then an empty pointer, each
    // receive every kind of outcome with no effect on the recorded delegate.
    auto silent = std::make_shared<viewer::NoxaCSVExportControllerDelegate>();
    const fs::path file = platform::Paths::home() / "out.txt";
    for (auto listener : {silent, std::shared_ptr<viewer::NoxaCSVExportControllerDelegate>()}) {
        auto quiet = NoxaTxtExportController::initWithDelegate(listener);
        quiet->performDataExport("x", file);
        quiet->dispatchDidCancelExport();
        quiet->dispatchDidFailExportWithError(std::nullopt);
        quiet.reset();  // drains the writing queue
        // Runs anything posted to the main queue, so any outcome dispatched to the recorded
        // delegate would have arrived before the check.
        main->drain();
    }
    EXPECT_TRUE(delegate->events.empty());
}
