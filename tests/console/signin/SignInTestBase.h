#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/AccountLoginPresenter.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

namespace signin_test {

// A login request as the code under test started it; the test answers it
// through `completion`.
struct StartedLogin {
    std::string username;
    std::string loginToken;
    std::optional<std::string> deviceToken;
    bool force = false;
    console::Login::Callback completion;
};

// What the sign-in tests run on: a fake clock, a headless main queue,
// settings in a file of their own over an in-memory keychain, and a login
// starter that records its requests in `logins`. The file and the chosen
// region are removed at the end; subclasses release what they drive first.
class SignInTestBase : public testing::Test {
protected:
    // The settings go to "<settingsName><process id>.json" in the
    // temporary folder.
    explicit SignInTestBase(const std::string& settingsName)
        : defaults{std::filesystem::temp_directory_path() / (settingsName + std::to_string(::getpid()) + ".json"), 0} {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
    }
    ~SignInTestBase() override {
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::NoxaEndpointsManager::sharedInstance().setRegion(std::nullopt);
        std::filesystem::remove(defaults.file());
    }

    console::LoginStarter recordingLoginStarter() {
        return [this](const std::string& username, const std::string& token,
                      const std::optional<std::string>& deviceToken, bool force, console::Login::Callback completion) {
            logins.push_back({username, token, deviceToken, force, std::move(completion)});
            return std::make_shared<int>(0);
        };
    }
    static std::string text(const std::string& key) { return console::NoxaLanguage::get(key); }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    platform::UserDefaults defaults;
    std::shared_ptr<platform::MemorySecretStore> keychain = std::make_shared<platform::MemorySecretStore>();
    console::ConfigIniManager settings{defaults, {keychain, nullptr, nullptr}};
    std::vector<StartedLogin> logins;
};

}  // namespace signin_test
