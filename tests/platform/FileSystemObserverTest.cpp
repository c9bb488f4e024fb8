/*
 * Runs the inotify observer on real folders in the temp directory. Only added paths are watched,
 * and a missing path is refused. Items created in a watched folder reach the callback on the
 * installed main queue in creation order, with their kind flags and never the own-event flag. The
 * main queue is installed before the observer and removed only after the observer and its posted
 * work are gone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/FileSystemObserver.h"
#include "platform/MainQueue.h"

namespace {

namespace fs = std::filesystem;
namespace flags = platform::FileSystemEventFlags;

TEST(InotifyFileSystemObserver, ReportsItemsMadeInWatchedFoldersOnTheMainQueue) {
    const auto main = std::make_shared<platform::HeadlessMainQueue>();
    platform::MainQueue::install(main);
    // The process id keeps concurrent runs apart; remove_all clears anything left from before.
    const fs::path root = fs::temp_directory_path() / ("farlink-watch-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "watched");
    fs::create_directories(root / "unwatched");
    {
        auto observer = platform::makeInotifyFileSystemObserver();
        EXPECT_TRUE(observer->addLookupPath(root / "watched"));
        EXPECT_FALSE(observer->addLookupPath(root / "missing"));
        std::vector<platform::FileSystemEvent> seen;
        observer->setFileSystemCallback([&](const auto& events) {
            EXPECT_TRUE(main->isCurrent());
            seen.insert(seen.end(), events.begin(), events.end());
        });
        fs::create_directory(root / "unwatched" / "elsewhere");
        fs::create_directory(root / "watched" / ".pasted");
        std::ofstream(root / "watched" / "file.txt") << "x";
        ASSERT_TRUE(main->runUntil([&] { return seen.size() >= 2; }, std::chrono::seconds(10)));
        EXPECT_EQ(seen[0].path, (root / "watched" / ".pasted").string());
        EXPECT_EQ(seen[0].flags & (flags::kItemCreated | flags::kItemIsDir), flags::kItemCreated | flags::kItemIsDir);
        EXPECT_EQ(seen[1].path, (root / "watched" / "file.txt").string());
        EXPECT_TRUE(seen[1].flags & flags::kItemIsFile);
        for (const auto& event : seen) EXPECT_FALSE(event.flags & flags::kOwnEvent);
    }
    // Runs callbacks still posted after the observer is destroyed, before the queue is
    // uninstalled.
    main->drain();
    platform::MainQueue::install(nullptr);
    fs::remove_all(root);
}

}  // namespace
