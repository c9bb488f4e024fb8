/*
 * Exercises the file-backed secret store on its default file under the user library. Reads and
 * writes answer through callbacks on the installed main queue, never before it runs. The folder
 * and file end up owner-only whatever the umask, and each change replaces the file whole without
 * leaving temporary files. A file that doesn't hold items reads as empty, is logged without its
 * content and is overwritten by the next write.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/SecretStore.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;
using platform::FileSecretStore;

namespace {

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Keeps only the permission bits, including setuid, setgid and sticky, so comparing with 0700
    // or 0600 ignores the file type.
    return info.st_mode & 07777;
}

std::string contentOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class FileSecretStoreTest : public testing::Test {
protected:
    FileSecretStoreTest() { platform::MainQueue::install(main); }
    ~FileSecretStoreTest() override { platform::MainQueue::install(nullptr); }

    std::optional<std::string> read(const std::string& item) {
        // The outer optional records whether the callback ran at all, the inner one the value it
        // gave.
        std::optional<std::optional<std::string>> answer;
        store.read(item, [&](std::optional<std::string> value) { answer = std::move(value); });
        main->drain();
        EXPECT_TRUE(answer.has_value()) << "no answer on the main queue";
        return answer.value_or(std::nullopt);
    }
    bool write(const std::string& item, const std::optional<std::string>& value) {
        std::optional<bool> answer;
        auto done = [&](bool stored) { answer = stored; };
        if (value) {
            store.write(item, *value, done);
        } else {
            store.remove(item, done);
        }
        // The callback must not run inside write or remove, only when drain is called.
        EXPECT_FALSE(answer.has_value()) << "answered before the main queue ran";
        main->drain();
        return answer.value_or(false);
    }
    // Files in the store's folder other than the store itself.
    size_t strayFiles() const {
        size_t count = 0;
        // Adding the bool counts each entry whose path is not the store file.
        for (const auto& entry : fs::directory_iterator(file.parent_path())) count += entry.path() != file;
        return count;
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    const fs::path file = FileSecretStore::defaultFile("farlink-console");
    FileSecretStore store{file};
};

}  // namespace

TEST_F(FileSecretStoreTest, KeepsItemsInAFileOnlyTheUserCanReach) {
    EXPECT_EQ(file, platform::Paths::userLibrary() / "farlink" / "secrets" / "farlink-console.json");
    EXPECT_EQ(read("username"), std::nullopt);  // no file yet

    // A lax umask and a folder left open by someone else change nothing.
    fs::create_directories(file.parent_path());
    ::chmod(file.parent_path().c_str(), 0755);
    // Under umask 0 new files would get their modes unmasked; the store's modes must not depend on
    // it.
    const mode_t previous = ::umask(0);
    EXPECT_TRUE(write("username", "tech@example.com"));
    ::umask(previous);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);

    EXPECT_TRUE(write("device_token", R"({"k":"v"})"));
    // A second store on the same file sees what the first wrote, so the data is in the file and
    // not only in memory.
    FileSecretStore other(file);
    std::optional<std::string> seen;
    other.read("device_token", [&](std::optional<std::string> value) { seen = std::move(value); });
    main->drain();
    EXPECT_EQ(seen, R"({"k":"v"})");
    EXPECT_EQ(read("username"), "tech@example.com");

    EXPECT_TRUE(write("username", std::nullopt));
    EXPECT_EQ(read("username"), std::nullopt);
    EXPECT_TRUE(write("username", std::nullopt));  // removing nothing succeeds
    EXPECT_EQ(read("device_token"), R"({"k":"v"})");
}

TEST_F(FileSecretStoreTest, EachChangeReplacesTheFileWhole) {
    ASSERT_TRUE(write("password", "first"));
    // A second name for the file as it is now: a change written in place
    // would show through it.
    const fs::path before = file.parent_path() / "before";
    // A hard link shares the inode, so a rewrite in place would show up under before as well.
    fs::create_hard_link(file, before);
    const std::string old = contentOf(before);

    ASSERT_TRUE(write("password", "second"));
    EXPECT_EQ(contentOf(before), old);
    EXPECT_NE(contentOf(file), old);
    EXPECT_EQ(modeOf(file), 0600u);
    fs::remove(before);
    EXPECT_EQ(strayFiles(), 0u) << "a temporary file was left behind";
}

TEST_F(FileSecretStoreTest, AFileNotOfItemsReadsAsEmptyAndIsReplacedUnlogged) {
    LogCapture logs;
    fs::create_directories(file.parent_path());
    // An unterminated JSON array, which is neither valid JSON nor an object of items.
    std::ofstream(file) << "[\"hunter2\"";
    EXPECT_EQ(read("password"), std::nullopt);
    EXPECT_TRUE(logs.contains("does not hold secret items"));

    EXPECT_TRUE(write("password", "hunter3"));
    EXPECT_EQ(read("password"), "hunter3");
    // No log line may contain the text of either password.
    for (const auto& line : logs.lines()) {
        EXPECT_EQ(line.find("hunter"), std::string::npos) << "a secret reached the log: " << line;
    }
}
