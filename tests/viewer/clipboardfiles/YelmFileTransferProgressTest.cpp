/*
 * Tests YelmFileTransferProgress, which turns the current file index and per-chunk byte counts
 * over a list of remote files into a fraction of all bytes, a remaining-time estimate and duration
 * text. Time comes from an injected clock, so FakeClock can move it between updates.
 */
#include <gtest/gtest.h>

#include "viewer/clipboardfiles/YelmFileTransferProgress.h"

namespace {

using namespace viewer;

// Items are named f0, f1 and so on and carry only a low size word, which is enough for these
// sizes.
std::vector<YelmRemoteFileItem> filesOf(std::vector<uint64_t> sizes) {
    std::vector<YelmRemoteFileItem> files;
    for (size_t i = 0; i < sizes.size(); ++i) {
        files.push_back(YelmRemoteFileItem::remoteFileItemWithRemoteDictionary(
            {{{"name", "f" + std::to_string(i)}, {"sizel", std::to_string(sizes[i])}}}));
    }
    return files;
}

TEST(YelmFileTransferProgress, BooksFinishedFilesWhenTheNextBecomesCurrent) {
    const auto clock = std::make_shared<platform::FakeClock>();
    // Sizes 100, 200 and 700 give a total of 1000.
    YelmFileTransferProgress progress(filesOf({100, 200, 700}), clock);
    EXPECT_EQ(progress.totalBytes(), 1000u);
    progress.setCurrentFile(0);
    progress.offsetUpdatedForCurrentFile(100);
    progress.setCurrentFile(1);
    // Updates add bytes to the current file: 150 then 500 would make 650, but file 1 holds only
    // 200, so it counts as 200.
    progress.offsetUpdatedForCurrentFile(150);
    // A chunk longer than the rest of the file stops at its size.
    progress.offsetUpdatedForCurrentFile(500);
    progress.setCurrentFile(2);
    progress.setCurrentFile(2);  // books nothing the second time
    progress.offsetUpdatedForCurrentFile(350);
    // 100 + 200 + 350 of 1000 bytes is 0.65.
    EXPECT_DOUBLE_EQ(progress.fraction(), 0.65);
    // The file number is one-based, while setCurrentFile takes a zero-based index.
    EXPECT_EQ(progress.currentFileNumber(), 3u);
    EXPECT_EQ(progress.currentFileName(), "f2");
}

TEST(YelmFileTransferProgress, EstimatesOverWindowsOfFiveSeconds) {
    const auto clock = std::make_shared<platform::FakeClock>();
    YelmFileTransferProgress progress(filesOf({1000}), clock);
    progress.setCurrentFile(0);
    progress.offsetUpdatedForCurrentFile(200);  // opens the window at 0.2
    clock->advance(std::chrono::seconds(4));
    progress.offsetUpdatedForCurrentFile(100);
    EXPECT_FALSE(progress.estimate()) << "under 5 seconds";
    clock->advance(std::chrono::seconds(1));
    // The window went from 0.2 to 0.4 in 5 seconds, which is 0.04 per second, so the remaining 0.6
    // takes 15 seconds.
    progress.offsetUpdatedForCurrentFile(100);  // 0.4 after 5 s
    EXPECT_EQ(progress.estimate(), "15 seconds");

    // No progress in a window keeps it open.
    progress.offsetUpdatedForCurrentFile(0);  // a new window at 0.4
    clock->advance(std::chrono::seconds(10));
    progress.offsetUpdatedForCurrentFile(0);
    EXPECT_EQ(progress.estimate(), "15 seconds");
    progress.offsetUpdatedForCurrentFile(10);  // 0.41 after 10 s
    // 0.01 in 10 seconds is 0.001 per second; the remaining 0.59 takes 590 seconds, which is 9
    // minutes and 50 seconds.
    EXPECT_EQ(progress.estimate(), "9 minutes, 50 seconds");
}

TEST(YelmFileTransferProgress, NothingToCopyShowsAnEmptyBar) {
    YelmFileTransferProgress progress(filesOf({0, 0}), std::make_shared<platform::FakeClock>());
    progress.setCurrentFile(0);
    progress.offsetUpdatedForCurrentFile(0);
    progress.setCurrentFile(1);
    // With a total of zero the bar stays empty rather than full, and no estimate is given.
    EXPECT_EQ(progress.fraction(), 0.0);
    EXPECT_FALSE(progress.estimate());
}

TEST(YelmFileTransferProgress, FormatsDurationsInFullUnits) {
    const std::pair<double, const char*> cases[] = {
        {0, "0 seconds"}, {1, "1 second"}, {65, "1 minute, 5 seconds"}, {3600, "1 hour"}, {90061, "1 day, 1 hour, 1 minute, 1 second"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(YelmFileTransferProgress::formatDuration(seconds), text);
    // A negative duration prints as an empty string.
    EXPECT_EQ(YelmFileTransferProgress::formatDuration(-1), "");
}

}  // namespace
