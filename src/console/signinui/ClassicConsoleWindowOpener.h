#pragma once

#include <functional>
#include <memory>

// Before the window's header, which keeps its alert in a guarded pointer
// of the full type.
#include "console/widgets/NoxaAlert.h"

#include "console/legacyui/ConsoleWindow.h"
#include "console/signin/LoginController.h"

namespace console {

// Opens the classic console window (`ConsoleWindow`) for the classic login
// controller, and hands the session to the application controller through
// the given hooks. The console window reaches the login controller back
// through a bridge it holds weakly; the bridge lives as long as the window.
//
// Threads: main thread only.
class ClassicConsoleWindowOpener final : public ClassicConsoleOpener {
public:
    struct Hooks {
        // What each new window stands on.
        std::function<ConsoleWindowServices()> windowServices;
        // The application controller's session start and main window.
        std::function<void(std::shared_ptr<UserData>)> prepareWithUserData;
        std::function<void()> showMainWindow;
    };

    explicit ClassicConsoleWindowOpener(Hooks hooks) : hooks_(std::move(hooks)) {}

    std::shared_ptr<ClassicConsoleWindow> initWithUserData(std::shared_ptr<UserData> userData,
                                                           LoginController& loginController) override;
    void prepareWithUserData(std::shared_ptr<UserData> userData) override;
    void showMainWindow() override;

    // The window opened last, while it is open.
    ConsoleWindow* lastWindow() const;

private:
    Hooks hooks_;
    std::weak_ptr<ClassicConsoleWindow> last_;
};

}  // namespace console
