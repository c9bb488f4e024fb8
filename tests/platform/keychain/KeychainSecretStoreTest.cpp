/*
 * Tests how a secret store is chosen from the FARLINK_SECRET_STORE environment variable, and that
 * the keyring store writes, reads and removes an item. "file" gives the file store at its default
 * path, logged once across repeated opens. "auto" or an unknown value give the keyring store only
 * when a secret service is available, and the unknown value is logged. Keyring calls answer
 * through callbacks, so each step pumps the Qt event loop until its callback has run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/qt/KeychainSecretStore.h"
#include "support/LogCapture.h"
#include "support/QtApplication.h"

using farlink::test::pumpUntil;
using farlink::test::qtApplication;

namespace {

// Sets the variable for one scope, then restores the earlier value or unsets it if there was none,
// so a test does not leak its choice.
class ScopedStoreChoice {
public:
    explicit ScopedStoreChoice(const char* choice) {
        if (const char* value = std::getenv("FARLINK_SECRET_STORE")) saved_ = value;
        ::setenv("FARLINK_SECRET_STORE", choice, 1);
    }
    ~ScopedStoreChoice() {
        if (saved_) {
            ::setenv("FARLINK_SECRET_STORE", saved_->c_str(), 1);
        } else {
            ::unsetenv("FARLINK_SECRET_STORE");
        }
    }

private:
    std::optional<std::string> saved_;
};

size_t linesContaining(const LogCapture& logs, const std::string& text) {
    size_t count = 0;
    // Counts lines rather than occurrences, so a path logged twice on one line counts once.
    for (const auto& line : logs.lines()) count += line.find(text) != std::string::npos;
    return count;
}

}  // namespace

TEST(SecretStoreChoice, TheFileIsChosenOnRequestOrWithoutASecretServiceAndNamedOnce) {
    qtApplication();
    LogCapture logs;
    const auto file = platform::FileSecretStore::defaultFile("farlink-test");
    {
        ScopedStoreChoice choice("file");
        for (int i = 0; i < 2; ++i) {
            const auto opened = platform::openSecretStore("farlink-test");
            auto* store = dynamic_cast<platform::FileSecretStore*>(opened.get());
            ASSERT_NE(store, nullptr);
            EXPECT_EQ(store->file(), file);
        }
        // Two opens, but only one log line names the file.
        EXPECT_EQ(linesContaining(logs, file.string()), 1u);
    }
    for (const char* setting : {"auto", "something-else"}) {
        ScopedStoreChoice choice(setting);
        const auto store = platform::openSecretStore("farlink-test");
        const bool keyring = dynamic_cast<platform::KeychainSecretStore*>(store.get()) != nullptr;
        EXPECT_EQ(keyring, platform::secretServiceAvailable()) << setting;
    }
    EXPECT_TRUE(logs.contains("FARLINK_SECRET_STORE=\"something-else\" is not auto, keychain or file"));
    ScopedStoreChoice choice("keychain");
    const auto keyring = platform::openSecretStore("farlink-test");
    // The test expects the keyring store for "keychain" without consulting secretServiceAvailable.
    EXPECT_NE(dynamic_cast<platform::KeychainSecretStore*>(keyring.get()), nullptr);
}

TEST(KeychainSecretStore, StoresReadsAndRemovesAnItemInTheKeyring) {
    qtApplication();
    if (!platform::secretServiceAvailable()) {
        GTEST_SKIP() << "no secret service (org.freedesktop.secrets) on the session bus";
    }
    platform::KeychainSecretStore store("farlink-keychain-test");
    std::optional<bool> stored;
    store.write("item", "value", [&](bool ok) { stored = ok; });
    ASSERT_TRUE(pumpUntil([&] { return stored.has_value(); }));
    ASSERT_TRUE(*stored);

    // The outer optional says whether the callback has run; the inner one holds the value read,
    // which is empty when there is no such item.
    std::optional<std::optional<std::string>> read;
    store.read("item", [&](std::optional<std::string> value) { read = std::move(value); });
    ASSERT_TRUE(pumpUntil([&] { return read.has_value(); }));
    EXPECT_EQ(*read, "value");

    std::optional<bool> removed;
    store.remove("item", [&](bool ok) { removed = ok; });
    ASSERT_TRUE(pumpUntil([&] { return removed.has_value(); }));
    EXPECT_TRUE(*removed);
    read.reset();
    store.read("item", [&](std::optional<std::string> value) { read = std::move(value); });
    ASSERT_TRUE(pumpUntil([&] { return read.has_value(); }));
    EXPECT_EQ(*read, std::nullopt);
}
