#pragma once

#include <functional>
#include <memory>
#include <string>

#include "noxautils/webqt/WebWindow.h"
#include "viewer/lockwell/LockwellWebLoginWindow.h"
#include "viewer/webui/NoxaWindowManager.h"

namespace viewer {

// The password-manager service's single sign-on page in a web window of
// 700 by 640, centred on the screen; the window manager keeps it while open.
//
// Threads: main thread only.
class NoxaLockwellSSOLoginWindow final : public noxa::WebWindow, public NoxaWindowController {
public:
    static constexpr int kWidth = 700;
    static constexpr int kHeight = 640;

    NoxaLockwellSSOLoginWindow() : WebWindow("NoxaLockwellSSOLoginWindow") {}
    // Made on first use, sized and centred then.
    QWidget* window() override;

private:
    bool shaped_ = false;
};

// The sign-in model's web window: opens the page in a
// `NoxaLockwellSSOLoginWindow` and reports its closing, whoever closed it.
//
// Threads: main thread only.
class QtLockwellWebLoginWindow final : public LockwellWebLoginWindow,
                                       public noxa::WebWindowDelegate,
                                       public std::enable_shared_from_this<QtLockwellWebLoginWindow> {
public:
    void open(const std::string& url, std::function<void()> onClosed) override;
    void close() override;

    void webWindowFailToNavigate(noxa::WebWindow& /*window*/) override {}
    void webWindowSuccessToNavigate(noxa::WebWindow& /*window*/, const std::string& /*url*/) override {}
    void webWindowWillClose(noxa::WebWindow& window) override;

    const std::shared_ptr<NoxaLockwellSSOLoginWindow>& webWindow() const { return window_; }

private:
    std::shared_ptr<NoxaLockwellSSOLoginWindow> window_;
    std::function<void()> onClosed_;
};

// Makes the sign-in's web windows `QtLockwellWebLoginWindow`s; the program
// calls it at start.
void installLockwellWebLoginWindow();

}  // namespace viewer
