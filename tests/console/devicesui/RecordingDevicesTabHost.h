/*
 * Stands in for the devices tab's host in tests. Each query override returns a field the test sets
 * (session data, settings, date text, active connections, selected viewer). Each request override
 * records what the tab asked for in launched, closed or chats. The settings file sits under the
 * platform settings folder with a name chosen by the test, and one host can serve several tabs in
 * turn. This lets a later tab read back what an earlier one stored.
 */
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/common/ConfigIniManager.h"
#include "console/devicesui/NoxaDevicesViewController.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace test::console {

// A devices tab's host for tests: dates as one fixed text, settings in a
// file of the test's own (emptied at the start), and a record of the
// viewer launches, closes and chat windows the tab asks for.
struct RecordingDevicesTabHost final : ::console::DevicesTabHost {
    using LaunchRequest = ::console::LaunchRequest;

    RecordingDevicesTabHost(std::shared_ptr<::console::UserData> data, const std::string& settingsName)
        : data(std::move(data)), settingsFile(platform::Paths::settings() / settingsName) {
        // Removing a file that is absent returns false without throwing, so a first run works.
        std::filesystem::remove(settingsFile);
    }
    std::shared_ptr<::console::UserData> sessionData() override { return data; }
    ::console::ConfigIniManager& settings() override { return *config; }
    std::string formatDate(noxa::WallTime) override { return dateText; }
    std::vector<LaunchRequest> activeConnections() override { return active; }
    LaunchRequest selectedViewer() override { return selected; }
    void launchApplicationWithRequest(const LaunchRequest& request) override { launched.push_back(request); }
    // Replaces rather than appends, so only the last close request is kept.
    void closeApplicationsWithRequests(const std::vector<LaunchRequest>& requests) override { closed = requests; }
    // willClose is kept so a test can call it to act as the chat window closing.
    void presentChatWindow(const std::string& url, const std::string& title, std::function<void()> willClose) override {
        chats.push_back({url, title, std::move(willClose)});
    }

    struct Chat {
        std::string url, title;
        std::function<void()> willClose;
    };
    std::shared_ptr<::console::UserData> data;
    // Must stay declared before defaults, which is initialised from it.
    const std::filesystem::path settingsFile;
    platform::UserDefaults defaults{settingsFile, 0};
    // Built over defaults with empty Services. Tests read stored states such as hide-offline
    // through it.
    std::unique_ptr<::console::ConfigIniManager> config =
        std::make_unique<::console::ConfigIniManager>(defaults, ::console::ConfigIniManager::Services{});
    std::string dateText = "1 Dec 2026";
    std::vector<LaunchRequest> active;
    LaunchRequest selected;
    std::vector<LaunchRequest> launched;
    std::vector<LaunchRequest> closed;
    std::vector<Chat> chats;
};

}  // namespace test::console
