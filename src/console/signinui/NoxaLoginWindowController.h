#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "console/signin/NoxaSSOLoginPresenter.h"

namespace console {

class NoxaSSOLoginViewController;

// The sign-in window: the console's first window, shown again after each
// logout. Its only content is the single-sign-on view, whose results go to
// the host's blocks.
//
// Threads: main thread only.
class NoxaLoginWindowController {
public:
    NoxaLoginWindowController(std::string title, NoxaSSOLoginPresenter::Services services = {});
    ~NoxaLoginWindowController();
    NoxaLoginWindowController(const NoxaLoginWindowController&) = delete;
    NoxaLoginWindowController& operator=(const NoxaLoginWindowController&) = delete;

    void setOnLogin(std::function<void(std::shared_ptr<UserData>)> block) { blocks_.onLogin = std::move(block); }
    void setDoLogout(std::function<void()> block) { blocks_.doLogout = std::move(block); }
    void setDoClose(std::function<void()> block) { blocks_.doClose = std::move(block); }
    // Kept for the host; single sign-on never signs in by itself.
    void setDisableAutologin(bool disabled) { disableAutologin_ = disabled; }
    bool disableAutologin() const { return disableAutologin_; }

    void showWindow(bool miniaturized);
    void closeWindow();

    QWidget* window() const { return window_; }
    NoxaSSOLoginViewController* contentViewController() const { return view_; }

private:
    NoxaSSOLoginPresenter::Blocks blocks_;
    bool disableAutologin_ = false;
    QWidget* window_ = nullptr;
    NoxaSSOLoginViewController* view_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace console
