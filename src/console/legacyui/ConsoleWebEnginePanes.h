#pragma once

#include <memory>
#include <vector>

#include "console/legacyui/ConsoleControllerPanes.h"

namespace noxa {
class WebWindow;
}

namespace console {

// The classic window's web parts over Qt WebEngine: its main web pane and
// the application switcher's view (each navigation asked of the view's
// filter, a new window loaded in the same view), and chat windows in the
// kit's web window, kept until they close. The device and request panes
// come from `panes`, unchanged.
//
// Threads: main thread only.
class ConsoleWebEnginePanes final : public ConsoleControllerPanes {
public:
    explicit ConsoleWebEnginePanes(std::shared_ptr<ConsoleControllerPanes> panes = nullptr);
    ~ConsoleWebEnginePanes() override;

    ConsoleDevicesPaneParts makeDevicesPane(const std::shared_ptr<UserData>& userData) override;
    ConsoleRequestsPaneParts makeRequestsPanes(const std::shared_ptr<UserData>& userData) override;
    std::unique_ptr<ConsoleWebView> makeWebView() override;
    bool openChatWindow(const std::string& url, const std::string& title, std::function<void()> closed) override;

private:
    class ChatWindow;
    std::shared_ptr<ConsoleControllerPanes> panes_;
    std::vector<std::shared_ptr<ChatWindow>> chats_;
};

}  // namespace console
