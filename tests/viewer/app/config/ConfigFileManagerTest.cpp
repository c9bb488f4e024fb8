/*
 * Checks ConfigFileManager, which keeps a viewer flavour's settings in a ".config" file inside
 * that flavour's folder under a given library path. initWithViewerType creates the folder and
 * reads any file already there. Setters change the fields, and writeConfigFile writes them as
 * escaped elements after a declaration; a clock second later it reads the file back and reports
 * the result through its callback. The fixture installs a shared fake clock and advances it, so
 * the read-back happens without real waiting, and it deletes the library folder before and after
 * each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "support/LogCapture.h"
#include "viewer/app/config/ConfigFileManager.h"

using viewer::ConfigFileManager;
namespace fs = std::filesystem;

namespace {

// Every written file starts with this declaration, with no newline before the first element.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";

// Reads the file as raw bytes, so the exact written text, escapes included, can be compared.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes raw bytes over any existing file, to place hand-made content in the folder.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The file's writer reads the file back a second after each write; the
// fake clock stands in for that second.
class ConfigFileManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test starts with no folders, so init has to create them and no file left by another
        // test is read.
        fs::remove_all(library);
        // The manager's delayed read-back waits on this shared clock, so it has to be set before
        // any manager is made.
        platform::Clock::setShared(clock);
    }
    void TearDown() override {
        // Clears the shared clock before the files are removed, so no later test sees this
        // fixture's clock.
        platform::Clock::setShared(nullptr);
        fs::remove_all(library);
    }

    // Moves the clock on until the write's read-back has answered.
    bool readBack(std::future<bool>& done) {
        // Up to 400 one-second steps, each with a 25 ms real wait for the callback. That is about
        // ten seconds of real time at most, after which false fails the assertion instead of
        // hanging.
        for (int i = 0; i < 400; ++i) {
            clock->advance(std::chrono::seconds(1));
            if (done.wait_for(std::chrono::milliseconds(25)) == std::future_status::ready) return true;
        }
        return false;
    }

    std::future<bool> write(ConfigFileManager& manager) {
        // std::function needs a copyable callable and a promise is move-only, so the lambda shares
        // it through a shared_ptr. The flag passed to the callback is the read-back result.
        auto promise = std::make_shared<std::promise<bool>>();
        manager.writeConfigFile([promise](bool readBack) { promise->set_value(readBack); });
        return promise->get_future();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    const fs::path library = platform::Paths::home() / "Library";
    const fs::path hubfoldFolder = library / "Farlink/ViewerLoader/Hubfold";
};

}  // namespace

TEST_F(ConfigFileManagerTest, EachFlavourHasItsFolder) {
    const std::pair<uint32_t, std::string> flavours[] = {
        {ConfigFileManager::kDeviceManagementViewer, "Farlink/ViewerLoader/Hubfold"},
        {ConfigFileManager::kMonitoringViewer, "Farlink/ViewerLoader/Steerwell"},
        {ConfigFileManager::kEndUserViewer, "Farlink/ViewerLoader/NoxaEndUser"},
    };
    for (const auto& [type, folder] : flavours) {
        const auto manager = ConfigFileManager::initWithViewerType(type, library);
        ASSERT_TRUE(manager);
        // The full path is the flavour folder itself. fs::equivalent needs both paths to exist, so
        // this also shows that init created the folder.
        EXPECT_TRUE(fs::equivalent(manager->configFileFullPath(), library / folder));
    }
    LogCapture log;
    // Any other type is refused with a null result and a log line that names it.
    EXPECT_EQ(ConfigFileManager::initWithViewerType(3, library), nullptr);
    EXPECT_TRUE(log.contains("ConfigFileManager::initWithViewerType - Unrecognized type: 3"));
}

TEST_F(ConfigFileManagerTest, AFreshFolderGivesTheDefaults) {
    LogCapture log;
    const auto manager = ConfigFileManager::initWithViewerType(ConfigFileManager::kDeviceManagementViewer, library);
    ASSERT_TRUE(manager);
    EXPECT_TRUE(fs::is_directory(hubfoldFolder));
    EXPECT_TRUE(log.contains("Can't read config file"));
    // Unread values stay unset, except the update check, which defaults to an empty string, and
    // the TLS status, which defaults to 0.
    EXPECT_EQ(manager->lastServerUID(), std::nullopt);
    EXPECT_EQ(manager->lastUpdateCheck(), "");
    EXPECT_EQ(manager->lastComserverEndpoint(), std::nullopt);
    EXPECT_EQ(manager->tlsStatus(), 0);
    EXPECT_EQ(manager->hubfoldURL(), std::nullopt);
    // The UID, TLS status and update check are written even when unset, while an unset address or
    // endpoint is left out. Each element ends in a newline, and there is no root element.
    EXPECT_EQ(manager->getStringToWrite(),
              std::string(kDeclaration) + "<uid></uid>\n<tls_status>0</tls_status>\n<lastcheck></lastcheck>\n");
}

TEST_F(ConfigFileManagerTest, AWriteStoresEscapedValuesOwnerReadOnlyAndReadsThemBack) {
    const auto manager = ConfigFileManager::initWithViewerType(ConfigFileManager::kDeviceManagementViewer, library);
    ASSERT_TRUE(manager);
    manager->setLastServerUID("a-b-eu-d");
    manager->setTlsStatus(2);
    manager->setHubfoldURL("https://dm.example/x?a=1&b=2");
    manager->setLastUpdateCheck("20240101");
    // A value that would otherwise end its element and add another.
    manager->setLastComserverEndpoint("host</lastendpoint><uid>forged</uid><lastendpoint>");

    // Escaping &, < and > keeps the forged text inside one element, so the reopened manager reads
    // it back whole.
    auto done = write(*manager);
    ASSERT_TRUE(readBack(done));
    EXPECT_TRUE(done.get());

    const fs::path file = hubfoldFolder / ".config";
    // Elements come in a fixed order: uid, tls_status, hubfold_url, lastcheck, lastendpoint.
    EXPECT_EQ(contentOf(file), std::string(kDeclaration) +
                                   "<uid>a-b-eu-d</uid>\n"
                                   "<tls_status>2</tls_status>\n"
                                   "<hubfold_url>https://dm.example/x?a=1&amp;b=2</hubfold_url>\n"
                                   "<lastcheck>20240101</lastcheck>\n"
                                   "<lastendpoint>host&lt;/lastendpoint&gt;&lt;uid&gt;forged&lt;/uid&gt;&lt;"
                                   "lastendpoint&gt;</lastendpoint>\n");
    // Only the owner may read the file; no write bits and no bits for other users are left.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read);

    // A new manager reads and unescapes every field the first one wrote.
    const auto reopened = ConfigFileManager::initWithViewerType(ConfigFileManager::kDeviceManagementViewer, library);
    EXPECT_EQ(reopened->lastServerUID(), "a-b-eu-d");
    EXPECT_EQ(reopened->tlsStatus(), 2);
    EXPECT_EQ(reopened->hubfoldURL(), "https://dm.example/x?a=1&b=2");
    EXPECT_EQ(reopened->lastUpdateCheck(), "20240101");
    EXPECT_EQ(reopened->lastComserverEndpoint(), "host</lastendpoint><uid>forged</uid><lastendpoint>");

    // The read-only file is replaced by the next write.
    reopened->setTlsStatus(1);
    auto again = write(*reopened);
    ASSERT_TRUE(readBack(again));
    EXPECT_NE(contentOf(file).find("<tls_status>1</tls_status>"), std::string::npos);
}

TEST_F(ConfigFileManagerTest, AfterAWriteTheFieldsHoldWhatTheFileHolds) {
    // Both managers point at the same folder and so share one file.
    const auto first = ConfigFileManager::initWithViewerType(ConfigFileManager::kMonitoringViewer, library);
    const auto second = ConfigFileManager::initWithViewerType(ConfigFileManager::kMonitoringViewer, library);
    first->setLastServerUID("first");
    second->setLastServerUID("second");
    second->setLastComserverEndpoint("api.example");
    auto firstDone = write(*first);
    // Both writes happen before the clock moves, so each read-back sees the last file written.
    auto secondDone = write(*second);
    // The second write lands within the first one's second.
    ASSERT_TRUE(readBack(firstDone));
    ASSERT_TRUE(readBack(secondDone));
    // The read-back replaces the first manager's fields with what the file holds, so it now has
    // the other manager's UID and an endpoint it never set.
    EXPECT_EQ(first->lastServerUID(), "second");
    EXPECT_EQ(first->lastComserverEndpoint(), "api.example");
}

TEST_F(ConfigFileManagerTest, TheReaderTakesElementsInAnyOrderAndCase) {
    fs::create_directories(hubfoldFolder);
    // Upper-case tag names, a different order, no declaration and no newlines, with the update
    // check absent.
    writeText(hubfoldFolder / ".config",
              "<LASTENDPOINT>api.example</LASTENDPOINT><tls_status>7</tls_status><uid></uid>"
              "<hubfold_url>https://dm.example/a&b</hubfold_url>");
    const auto manager = ConfigFileManager::initWithViewerType(ConfigFileManager::kDeviceManagementViewer, library);
    EXPECT_EQ(manager->lastComserverEndpoint(), "api.example");
    EXPECT_EQ(manager->tlsStatus(), 7);
    // An empty element is present and empty.
    EXPECT_EQ(manager->lastServerUID(), "");
    // A file written before values were escaped still reads.
    EXPECT_EQ(manager->hubfoldURL(), "https://dm.example/a&b");
    // An absent element gives the same default as a fresh folder.
    EXPECT_EQ(manager->lastUpdateCheck(), "");

    // A failed read keeps the fields.
    fs::remove(hubfoldFolder / ".config");
    // Reading with no file present returns false.
    EXPECT_FALSE(manager->readConfigFile());
    EXPECT_EQ(manager->tlsStatus(), 7);
}

TEST_F(ConfigFileManagerTest, TheLegacyFileIsConvertedOnce) {
    const fs::path folder = library / "Farlink/ViewerLoader/Steerwell";
    fs::create_directories(folder);
    // An older file name holding only the UID, with a different declaration.
    writeText(folder / ".lastuid", "<?xml version=\"1.0\"?><uid>old-uid</uid>\n");
    const auto manager = ConfigFileManager::initWithViewerType(ConfigFileManager::kMonitoringViewer, library);
    // Init reads the UID from the old file, deletes that file and writes the new one at once, with
    // no clock advance needed. Because the old file is gone, a later init has nothing to convert.
    EXPECT_EQ(manager->lastServerUID(), "old-uid");
    EXPECT_FALSE(fs::exists(folder / ".lastuid"));
    EXPECT_EQ(contentOf(folder / ".config"),
              std::string(kDeclaration) + "<uid>old-uid</uid>\n<tls_status>0</tls_status>\n<lastcheck></lastcheck>\n");
}
