#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "console/signin/NoxaSSOLoginPresenter.h"

namespace console {

class NoxaLoginViewController;
class NoxaSSOLoginViewController;

// The sign-in window: the console's first window, shown again after each
// logout. Its content is the single-sign-on view, or the password view when
// the configuration's "signin.method" is "password"; the view's results go
// to the host's blocks.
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
    // Suppresses the password view's automatic sign-in; set before the
    // window is first shown. Single sign-on never signs in by itself.
    void setDisableAutologin(bool disabled) { disableAutologin_ = disabled; }
    bool disableAutologin() const { return disableAutologin_; }

    void showWindow(bool miniaturized);
    void closeWindow();

    QWidget* window() const { return window_; }
    // The single-sign-on view; none while the password view is shown.
    NoxaSSOLoginViewController* contentViewController() const { return view_; }
    // The password view; none while single sign-on is used.
    NoxaLoginViewController* passwordViewController() const { return passwordView_; }

private:
    NoxaSSOLoginPresenter::Blocks blocks_;
    bool disableAutologin_ = false;
    QWidget* window_ = nullptr;
    NoxaSSOLoginViewController* view_ = nullptr;
    NoxaLoginViewController* passwordView_ = nullptr;
    bool loaded_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace console
