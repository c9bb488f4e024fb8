/*
 * Builds a classic console window for a login controller and wraps it in a handle that the caller
 * owns. The window reports back through a bridge that holds the controller weakly, so the window's
 * calls reach the controller only while it lives and are dropped after that. The handle owns the
 * window and shares the bridge, and on destruction it hands both to the main queue so that the
 * window is deleted on a later turn. The opener keeps the newest handle only weakly, so
 * `lastWindow` reports a window only while some caller still holds its handle. The other two
 * methods forward to optional hooks and do nothing when a hook is unset.
 */
#include "console/signinui/ClassicConsoleWindowOpener.h"

#include "platform/MainQueue.h"

namespace console {

namespace {

// What the console window tells the login controller, forwarded while the
// controller lives.
class LegacyLoginBridge final : public LegacyLoginController {
public:
    // The weak reference never keeps the controller alive; each forwarder below locks it and
    // silently drops the call once the controller is gone.
    explicit LegacyLoginBridge(std::weak_ptr<LoginController> login) : login_(std::move(login)) {}

    void setIsExitExpected(bool expected) override {
        if (auto login = login_.lock()) login->setIsExitExpected(expected);
    }
    void onSuccessfulLogout() override {
        if (auto login = login_.lock()) login->onSuccessfulLogout();
    }
    void showWindow() override {
        // `showWindow` and `closeWindow` act on the controller's login window, not on the console
        // window.
        if (auto login = login_.lock()) login->loginWindow().showWindow();
    }
    void changeLoginFormStatus(bool enabled) override {
        if (auto login = login_.lock()) login->changeLoginFormStatus(enabled);
    }
    void closeWindow() override {
        if (auto login = login_.lock()) login->loginWindow().closeWindow();
    }

private:
    std::weak_ptr<LoginController> login_;
};

// One open console window with the bridge it reports to.
class ConsoleWindowHandle final : public ClassicConsoleWindow {
public:
    ConsoleWindowHandle(std::shared_ptr<LegacyLoginBridge> bridge, std::unique_ptr<ConsoleWindow> window)
        : bridge_(std::move(bridge)), window_(std::move(window)) {}
    ~ConsoleWindowHandle() override {
        // The login controller drops the window from inside the window's own
        // logout answer: it goes on the next turn, with its bridge.
        if (!window_) return;
        // Ownership moves from the unique_ptr into a shared_ptr that the lambda can copy; the
        // empty lambda's only job is to hold the window and this handle's bridge reference until
        // it has run, and dropping it deletes the window.
        std::shared_ptr<ConsoleWindow> window(window_.release());
        platform::MainQueue::shared().async([window, bridge = bridge_] {});
    }

    void showWindow() override {
        window_->show();
        window_->raise();
    }
    void closeWindow() override { window_->closeWindow(); }
    void doLogout() override { window_->controller().doLogout(); }
    // Returns the console controller's answer to whether the window may close.
    bool showExitPopup() override { return window_->controller().windowShouldClose(); }

    ConsoleWindow* window() const { return window_.get(); }

private:
    std::shared_ptr<LegacyLoginBridge> bridge_;
    std::unique_ptr<ConsoleWindow> window_;
};

}  // namespace

// The bridge is made from `weak_from_this`; if the controller is not owned by a shared_ptr, that
// weak reference is empty and every bridge call is dropped.
std::shared_ptr<ClassicConsoleWindow> ClassicConsoleWindowOpener::initWithUserData(std::shared_ptr<UserData> userData,
                                                                                   LoginController& loginController) {
    auto bridge = std::make_shared<LegacyLoginBridge>(loginController.weak_from_this());
    // Without a `windowServices` hook, the window gets a default-constructed
    // `ConsoleWindowServices`.
    auto window = ConsoleWindow::initWithUserData(std::move(userData), bridge,
                                                  hooks_.windowServices ? hooks_.windowServices()
                                                                        : ConsoleWindowServices{});
    auto handle = std::make_shared<ConsoleWindowHandle>(std::move(bridge), std::move(window));
    // Kept weakly, so the opener never extends the window's life.
    last_ = handle;
    return handle;
}

void ClassicConsoleWindowOpener::prepareWithUserData(std::shared_ptr<UserData> userData) {
    if (hooks_.prepareWithUserData) hooks_.prepareWithUserData(std::move(userData));
}

void ClassicConsoleWindowOpener::showMainWindow() {
    if (hooks_.showMainWindow) hooks_.showMainWindow();
}

ConsoleWindow* ClassicConsoleWindowOpener::lastWindow() const {
    // `last_` is only ever assigned handles made in `initWithUserData`, so the downcast holds; an
    // expired `last_` locks to null and the method returns nullptr.
    const auto handle = std::static_pointer_cast<ConsoleWindowHandle>(last_.lock());
    return handle ? handle->window() : nullptr;
}

}  // namespace console
