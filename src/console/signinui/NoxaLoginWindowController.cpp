#include "console/signinui/NoxaLoginWindowController.h"

#include <QPalette>
#include <QVBoxLayout>

#include "console/signinui/NoxaLoginViewController.h"
#include "console/signinui/NoxaSSOLoginViewController.h"
#include "console/widgets/KitAppearance.h"
#include "noxautils/config/Configuration.h"

namespace console {

namespace {

constexpr QSize kWindowSize(460, 420);
constexpr int kPasswordWindowHeight = 560;

}  // namespace

NoxaLoginWindowController::NoxaLoginWindowController(std::string title, NoxaSSOLoginPresenter::Services services) {
    window_ = new QWidget(nullptr, Qt::Window);
    window_->setAttribute(Qt::WA_QuitOnClose, true);
    window_->setPalette(consoleDarkPalette());
    window_->setAutoFillBackground(true);
    window_->setWindowTitle(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view's blocks reach the host's through this controller, which may
    // be gone by the time a late answer arrives.
    std::weak_ptr<bool> alive = alive_;
    auto onLogin = [this, alive](std::shared_ptr<UserData> userData) {
        if (!alive.expired() && blocks_.onLogin) blocks_.onLogin(std::move(userData));
    };
    if (noxa::Configuration::shared().get("signin.method") == "password") {
        passwordView_ = new NoxaLoginViewController({{}, services.startLogin, services.settings}, window_);
        passwordView_->setOnLogin(std::move(onLogin));
        layout->addWidget(passwordView_);
        window_->resize(kWindowSize.width(), kPasswordWindowHeight);
        return;
    }
    view_ = new NoxaSSOLoginViewController(std::move(services), window_);
    layout->addWidget(view_);
    view_->setBlocks({std::move(onLogin),
                      [this, alive] {
                          if (!alive.expired() && blocks_.doLogout) blocks_.doLogout();
                      },
                      [this, alive] {
                          if (!alive.expired() && blocks_.doClose) blocks_.doClose();
                      }});
    window_->resize(kWindowSize);
}

NoxaLoginWindowController::~NoxaLoginWindowController() {
    alive_.reset();
    // Closing here would end the program as its last window; the host has
    // already shown the next one, or is ending.
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    window_->hide();
    window_->deleteLater();
}

void NoxaLoginWindowController::showWindow(bool miniaturized) {
    // The host has set its blocks and the autologin choice by now.
    if (passwordView_ && !loaded_) {
        loaded_ = true;
        passwordView_->viewDidLoad(disableAutologin_);
    }
    if (miniaturized) {
        window_->showMinimized();
    } else {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
}

void NoxaLoginWindowController::closeWindow() {
    // The host shows its next window after this one: closing must not end
    // the program.
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    window_->close();
}

}  // namespace console
