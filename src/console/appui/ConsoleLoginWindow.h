#pragma once

#include <memory>

#include "console/app/ConsoleAppInterfaces.h"
#include "console/signinui/NoxaLoginWindowController.h"

namespace console {

// The sign-in window as the application controller drives it.
//
// Threads: main thread only.
class ConsoleLoginWindow final : public SignInWindow {
public:
    // `services`: what the sign-in views stand on; the console's own by
    // default.
    explicit ConsoleLoginWindow(NoxaSSOLoginPresenter::Services services = {});

    void setDisableAutologin(bool disabled) override { controller_.setDisableAutologin(disabled); }
    void setBlocks(Blocks blocks) override;
    void showWindow(bool miniaturized) override { controller_.showWindow(miniaturized); }
    void closeWindow() override { controller_.closeWindow(); }

    NoxaLoginWindowController& controller() { return controller_; }

private:
    NoxaLoginWindowController controller_;
};

}  // namespace console
