#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/legacy/ConsoleControllerPanes.h"

class QWidget;

namespace console {

// The devices pane: its controller and the view shown in the window's
// devices tab.
struct ConsoleDevicesPaneParts {
    std::shared_ptr<MyComputersPane> controller;
    QWidget* view = nullptr;
};

// The requests coordinator and the views of its panes: the request list
// (left, requests tab), the new-session form (right, first tab), the online
// technicians (right, second tab) and the request details (right, third
// tab). The transfer window is the coordinator's own.
struct ConsoleRequestsPaneParts {
    std::shared_ptr<RequestsCoordinatorPane> coordinator;
    QWidget* requestsList = nullptr;
    QWidget* newSessionForm = nullptr;
    QWidget* techSessions = nullptr;
    QWidget* requestDetails = nullptr;
};

// A web view of the window: the main web pane or the application
// switcher's. `navigationFilter`, set by the window, answers whether a
// navigation stays in the view.
class ConsoleWebView {
public:
    virtual ~ConsoleWebView() = default;
    virtual QWidget* widget() = 0;
    virtual void load(const std::string& url) = 0;
    std::function<bool(const std::string& url)> navigationFilter;
};

// Makes the classic window's panes, once, while the window is built: the
// window takes the views into its tabs (it owns them from then on) and
// talks to the controllers through the interfaces of
// console/legacy/ConsoleControllerPanes.h. Every default makes nothing:
// the place stays empty, and a plain view stands in for the web views.
class ConsoleControllerPanes {
public:
    virtual ~ConsoleControllerPanes() = default;
    virtual ConsoleDevicesPaneParts makeDevicesPane(const std::shared_ptr<UserData>& /*userData*/) { return {}; }
    virtual ConsoleRequestsPaneParts makeRequestsPanes(const std::shared_ptr<UserData>& /*userData*/) { return {}; }
    // None: a plain view that shows the address it was asked to load.
    virtual std::unique_ptr<ConsoleWebView> makeWebView() { return nullptr; }
    // A chat window (the kit's web window) titled `title` on `url`;
    // `closed` runs once when it closes. False: no chat window can be
    // shown here.
    virtual bool openChatWindow(const std::string& /*url*/, const std::string& /*title*/,
                                std::function<void()> /*closed*/) {
        return false;
    }
};

}  // namespace console
