/*
 * Tests ConfigIniManager over a UserDefaults file, an in-memory secret store and a recording
 * start-at-login switch. Preferences are read and written synchronously through defaults.
 * Credentials and device tokens go through the secret store and answer by completions posted to a
 * headless main queue. The text and done helpers start an operation, drain that queue and return
 * the answer, so each check reads like a plain call. The last test swaps in a file-backed store to
 * check the file it writes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/common/ConfigIniManager.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/SecretStore.h"
#include "support/LogCapture.h"

using console::ConfigIniManager;
namespace fs = std::filesystem;

namespace {

class StartAtLoginRecorder final : public console::StartAtLoginSwitch {
public:
    bool isEnabled() override { return enabled; }
    // Logs each call in order so a test can check the manager called the switch rather than only
    // reading its state.
    void enable() override { calls.push_back("enable"), enabled = true; }
    void disable() override { calls.push_back("disable"), enabled = false; }
    bool enabled = false;
    std::vector<std::string> calls;
};

class ConfigIniManagerTest : public testing::Test {
protected:
    // Completions are posted to this queue, so it must be installed before any manager runs and
    // removed afterwards.
    ConfigIniManagerTest() { platform::MainQueue::install(main); }
    ~ConfigIniManagerTest() override { platform::MainQueue::install(nullptr); }

    ConfigIniManager managerOver(std::shared_ptr<platform::SecretStore> store) {
        // Every manager shares the fixture's defaults and switch; only the secret store varies
        // between them.
        return ConfigIniManager(defaults, {std::move(store), nullptr, startAtLogin});
    }

    // The answer of an operation that completes on the main queue.
    std::optional<std::string> text(const std::function<void(ConfigIniManager::TextCompletion)>& operation) {
        std::optional<std::optional<std::string>> answer;
        operation([&](std::optional<std::string> value) { answer = std::move(value); });
        main->drain();
        EXPECT_TRUE(answer.has_value()) << "no answer";
        return answer.value_or(std::nullopt);
    }
    bool done(const std::function<void(ConfigIniManager::DoneCompletion)>& operation) {
        std::optional<bool> answer;
        operation([&](bool stored) { answer = stored; });
        main->drain();
        EXPECT_TRUE(answer.has_value()) << "no answer";
        return answer.value_or(false);
    }
    std::optional<std::string> tokenOf(const std::string& user) {
        return text([&](auto completion) { config.deviceTokenForUserName(user, completion); });
    }
    bool store(const std::string& token, const std::string& user) {
        return done([&](auto completion) { config.storeDeviceToken(token, user, completion); });
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    platform::UserDefaults defaults{platform::Paths::settings() / "farlink-console.json", 0};
    std::shared_ptr<platform::MemorySecretStore> keychain = std::make_shared<platform::MemorySecretStore>();
    std::shared_ptr<StartAtLoginRecorder> startAtLogin = std::make_shared<StartAtLoginRecorder>();
    // Declared last because members are initialised in declaration order, and it needs defaults,
    // keychain and startAtLogin.
    ConfigIniManager config = managerOver(keychain);
};

}  // namespace

TEST_F(ConfigIniManagerTest, PreferencesReadTheirDefaultsWhenAbsent) {
    EXPECT_EQ(config.defaultTab(), 0);
    EXPECT_FALSE(config.openLastSelectedTab());
    EXPECT_FALSE(config.startMinimized());
    EXPECT_FALSE(config.hideOfflineServers());
    EXPECT_FALSE(config.trayNotificationOnRequest());
    EXPECT_FALSE(config.soundOnRequest());
    EXPECT_FALSE(config.signInAutomatically());
    EXPECT_EQ(config.language(), std::nullopt);
    EXPECT_EQ(config.viewerColorDepth(), std::nullopt);

    // Stored as the settings tab stores them, read through another instance.
    defaults.set("use_last_open_tab", 1);
    config.setDefaultTab(3);
    config.setLanguage("de");
    config.setTrayNotificationOnRequest(true);
    ConfigIniManager other = managerOver(keychain);
    EXPECT_TRUE(other.openLastSelectedTab());
    EXPECT_EQ(other.defaultTab(), 3);
    EXPECT_EQ(other.language(), "de");
    EXPECT_TRUE(defaults.boolean("try_notification_on_request"));
    other.setOpenLastSelectedTab(false);
    // Turning the flag off stores 0, keeping the integer form, and setting the language to nullopt
    // removes the key altogether.
    EXPECT_EQ(defaults.object("use_last_open_tab"), nlohmann::json(0));
    other.setLanguage(std::nullopt);
    EXPECT_FALSE(defaults.contains("language"));
}

TEST_F(ConfigIniManagerTest, TheUploaderFlagReadsOnAndIsStoredOnWhenAbsent) {
    // Reading the absent flag both answers true and writes true into defaults.
    EXPECT_FALSE(defaults.contains("videoUploaderEnabledKey"));
    EXPECT_TRUE(config.videoUploaderEnabled());
    EXPECT_EQ(defaults.object("videoUploaderEnabledKey"), nlohmann::json(true));
    config.setVideoUploaderEnabled(false);
    EXPECT_FALSE(config.videoUploaderEnabled());

    // Both calls reach the switch, recorded in order as enable then disable.
    config.setStartOnLogin(true);
    EXPECT_TRUE(config.startOnLogin());
    config.setStartOnLogin(false);
    EXPECT_EQ(startAtLogin->calls, (std::vector<std::string>{"enable", "disable"}));
}

TEST_F(ConfigIniManagerTest, WakeOnLanChoicesAreKeptPerTarget) {
    EXPECT_EQ(config.defaultUIDForDevice("target-1"), std::nullopt);
    // A later choice for a target replaces the earlier one, while other targets keep theirs.
    config.setDefaultUID("waker-a", "target-1");
    config.setDefaultUID("waker-b", "target-2");
    config.setDefaultUID("waker-c", "target-1");
    EXPECT_EQ(config.defaultUIDForDevice("target-1"), "waker-c");
    EXPECT_EQ(config.defaultUIDForDevice("target-2"), "waker-b");
}

TEST_F(ConfigIniManagerTest, TheLogFolderLiesBelowTheLogsFolder) {
    // logsFolder is a text with leading and trailing slashes, while fullLogsPath joins the parts
    // under the logs folder with no trailing separator.
    EXPECT_EQ(ConfigIniManager::logsFolder(), "/Farlink/YelmConsole/");
    EXPECT_EQ(ConfigIniManager::fullLogsPath(), platform::Paths::logs() / "Farlink" / "YelmConsole");
    EXPECT_NE(ConfigIniManager::fullLogsPath().string().back(), '/');
}

TEST_F(ConfigIniManagerTest, CredentialsAreKeptAndRemovedAndThePasswordOnlyWhenRemembered) {
    EXPECT_EQ(text([&](auto c) { config.username(c); }), std::nullopt);
    EXPECT_TRUE(done([&](auto c) { config.setUsername("tech@example.com", c); }));
    EXPECT_EQ(text([&](auto c) { config.username(c); }), "tech@example.com");
    // Setting nullopt removes the stored name, so a later read answers nullopt.
    EXPECT_TRUE(done([&](auto c) { config.setUsername(std::nullopt, c); }));
    EXPECT_EQ(text([&](auto c) { config.username(c); }), std::nullopt);

    EXPECT_TRUE(done([&](auto c) { config.setPassword("s3cret", true, c); }));
    EXPECT_EQ(text([&](auto c) { config.password(c); }), "s3cret");
    // With remember false the stored password is removed rather than replaced by the new one.
    EXPECT_TRUE(done([&](auto c) { config.setPassword("other", false, c); }));
    EXPECT_EQ(keychain->value("password"), std::nullopt);

    // A failing store makes the completion report false instead of answering nothing.
    keychain->setFailing(true);
    EXPECT_FALSE(done([&](auto c) { config.setUsername("x", c); }));
}

// A name is digested as Windows-1252 bytes when every character fits that code page, otherwise as
// UTF-8, so the two Cyrillic names get keys of their own.
TEST_F(ConfigIniManagerTest, UserKeysDigestWindows1252AndOtherwiseUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // é and € as their single Windows-1252 bytes.
        {"José", "d3a309852d82a42f48c317174a8b35b7d3316b29ee63ebc222527f10c113151e"},
        {"€uro", "b4da8337e19a31a3a78de56e9c4d5456c55b12594097062713c28644a9b058c6"},
        // Cyrillic names as their UTF-8 bytes, no longer all one key.
        {"Жанна", "22100eb13085da3277ae98c99655842132d91873ce180502d38ae740f76878d5"},
        {"Яна", "0324dfb0f256eb61f853e14d3c7f042a06344e40693143125edea7b760db52c8"},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(console::deviceTokenUserKey(name), key) << name;
}

// Each user key maps to one token; a later store for the same user replaces it, and the lookup is
// case-sensitive, so a different letter case finds nothing.
TEST_F(ConfigIniManagerTest, EachUserKeepsATokenOfTheirOwn) {
    EXPECT_EQ(tokenOf("anna@example.com"), std::nullopt);
    EXPECT_TRUE(store("token-anna", "anna@example.com"));
    EXPECT_TRUE(store("token-bob", "bob@example.com"));
    EXPECT_TRUE(store("token-anna-2", "anna@example.com"));
    EXPECT_TRUE(store("token-zhanna", "Жанна"));
    EXPECT_TRUE(store("token-yana", "Яна"));
    EXPECT_EQ(tokenOf("anna@example.com"), "token-anna-2");
    EXPECT_EQ(tokenOf("bob@example.com"), "token-bob");
    EXPECT_EQ(tokenOf("Anna@example.com"), std::nullopt);
    EXPECT_EQ(tokenOf("Жанна"), "token-zhanna");
    EXPECT_EQ(tokenOf("Яна"), "token-yana");

    // Names are not stored, only their keys.
    const auto item = nlohmann::json::parse(*keychain->value("device_token"));
    // Four entries: the two addresses and the two Cyrillic names, since anna's second store
    // replaced her first.
    EXPECT_EQ(item.size(), 4u);
    EXPECT_EQ(item.at(console::deviceTokenUserKey("bob@example.com")), "token-bob");
    EXPECT_EQ(keychain->value("device_token")->find("example.com"), std::string::npos);

    // Without a token or a name nothing is stored.
    EXPECT_FALSE(done([&](auto c) { config.storeDeviceToken(std::nullopt, "bob@example.com", c); }));
    EXPECT_FALSE(done([&](auto c) { config.storeDeviceToken("t", std::nullopt, c); }));
    EXPECT_EQ(tokenOf("bob@example.com"), "token-bob");
}

TEST_F(ConfigIniManagerTest, AForeignTokenItemGivesNoTokenAndIsReplacedByTheNextStore) {
    // Items that are not a JSON object of strings answer no token and log the failure; the next
    // store replaces such an item with a fresh object holding only the new token.
    for (const std::string foreign : {"bplist00\x01", "[\"token\"]", R"({"key": 5})", "\"text\""}) {
        SCOPED_TRACE(foreign);
        LogCapture logs;
        keychain->setValue("device_token", foreign);
        EXPECT_EQ(tokenOf("anna@example.com"), std::nullopt);
        EXPECT_TRUE(logs.contains("Can't unarchive data: "));

        EXPECT_TRUE(store("token-anna", "anna@example.com"));
        EXPECT_EQ(nlohmann::json::parse(*keychain->value("device_token")),
                  (nlohmann::json{{console::deviceTokenUserKey("anna@example.com"), "token-anna"}}));
    }
}

TEST_F(ConfigIniManagerTest, WithoutASecretServiceATokenLandsInThePrivateFile) {
    // The file store writes an owner-only file (mode 0600) and keeps the token in it, readable
    // back through the same manager.
    const fs::path file = platform::FileSecretStore::defaultFile("farlink-console");
    ConfigIniManager onFile = managerOver(std::make_shared<platform::FileSecretStore>(file));
    EXPECT_TRUE(done([&](auto c) { onFile.storeDeviceToken("token-anna", "anna@example.com", c); }));

    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_NE(content.str().find("token-anna"), std::string::npos);
    EXPECT_EQ(text([&](auto c) { onFile.deviceTokenForUserName("anna@example.com", c); }), "token-anna");
}
