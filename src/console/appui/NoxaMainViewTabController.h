#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

namespace console {

struct UserData;
class NoxaMainWindowController;

// The base of every tab of the main window: a view made on first use, the
// main window it belongs to, and whether it takes an internal path. A tab
// that no part has filled yet shows an empty panel.
//
// Threads: main thread only.
class NoxaMainViewTabController {
public:
    virtual ~NoxaMainViewTabController() = default;

    QWidget* view();
    void setMainController(NoxaMainWindowController* controller) { mainController_ = controller; }
    NoxaMainWindowController* mainController() const { return mainController_; }
    // The application controller's session data.
    std::shared_ptr<UserData> userData() const;
    // Yes when this tab took the path and shows what it names.
    virtual bool checkAppPathOwnershipAndProcessIfCan(const std::string& /*path*/) { return false; }

protected:
    // Makes the tab's view; an empty panel by default.
    virtual std::unique_ptr<QWidget> loadView();

private:
    NoxaMainWindowController* mainController_ = nullptr;
    std::unique_ptr<QWidget> view_;
};

}  // namespace console
