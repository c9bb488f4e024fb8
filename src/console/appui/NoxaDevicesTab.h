#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/appui/NoxaMainViewTabController.h"
#include "console/devicesui/NoxaDevicesViewController.h"

namespace console {

class NoxaConsoleAppController;

// The main window's devices tab: the devices screen, with the application
// controller as its host (session data, date format, launched viewers) and
// its session list changes passed on to the screen's sessions bar.
//
// Threads: main thread only.
class NoxaDevicesTab final : public NoxaMainViewTabController, public DevicesTabHost {
public:
    // What shows a chat page in a web window (the program's web engine)
    // over the window `over`; none leaves chats unopened.
    using ChatWindows = std::function<void(const std::string& url, const std::string& title, QWidget* over,
                                           std::function<void()> willClose)>;

    explicit NoxaDevicesTab(ChatWindows chatWindows = nullptr);
    ~NoxaDevicesTab() override;

    NoxaDevicesViewController& devices() { return devices_; }

    std::shared_ptr<UserData> sessionData() override;
    ConfigIniManager& settings() override;
    std::string formatDate(noxa::WallTime date) override;
    std::vector<LaunchRequest> activeConnections() override;
    LaunchRequest selectedViewer() override;
    void launchApplicationWithRequest(const LaunchRequest& request) override;
    void closeApplicationsWithRequests(const std::vector<LaunchRequest>& requests) override;
    void presentChatWindow(const std::string& url, const std::string& title, std::function<void()> willClose) override;

protected:
    std::unique_ptr<QWidget> loadView() override;

private:
    class Observer;
    std::shared_ptr<NoxaConsoleAppController> controller() const;

    std::shared_ptr<Observer> observer_;
    ChatWindows chatWindows_;
    NoxaDevicesViewController devices_;
};

}  // namespace console
