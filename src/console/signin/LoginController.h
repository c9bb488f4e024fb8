#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backend/VuComServerComm.h"
#include "console/signin/CustomWKWebViewController.h"
#include "console/signin/Login.h"
#include "console/signin/NoxaLoginAccountOption.h"
#include "console/signin/NoxaLoginPresenter.h"
#include "console/signin/NoxaSSOLoginPresenter.h"
#include "console/signin/NoxaSsoLogin.h"

namespace platform {
class UserDefaults;
}

namespace console {

class ConfigIniManager;
class LoginController;
class LoginUpdateController;
struct UserData;

// The classic login window and its sheets as the classic login controller
// drives them. Alerts are sheet alerts on the window (type 0 information,
// 1 error, 2 warning); the handler gets the pressed button's response, the
// first button answering 1000.
class LoginWindowView {
public:
    using AlertHandler = std::function<void(int response)>;

    virtual ~LoginWindowView() = default;

    virtual void translate() = 0;
    virtual void clearPasswordField() = 0;
    virtual void changeLoginFormStatus(bool enabled) = 0;
    virtual void changeLoginProgressStatus(bool inProgress) = 0;
    virtual void showWhatsNew() = 0;
    virtual void hideWhatsNew() = 0;
    virtual void showLoginBox() = 0;
    virtual void hideLoginBox() = 0;
    virtual void showForgotPasswordButton() = 0;
    virtual void hideForgotPasswordButton() = 0;
    virtual void fillWithUserName(const std::string& name) = 0;
    virtual void showForgotPasswordDialog() = 0;
    // Shows the standard error of a login return code; answers whether an
    // alert was shown.
    virtual bool handleLoginResult(const std::string& code) = 0;
    // Where the back end's web form after sign-in runs, and the form's
    // controller that decides its navigations (none detaches it).
    virtual CustomWebFormView* whatsNewWebView() = 0;
    virtual void attachWebForm(CustomWKWebViewController* /*controller*/) {}

    virtual void showWindow() = 0;
    // Closes the window without asking the quit question.
    virtual void closeWindow() = 0;

    virtual void showAlert(int type, const std::string& title, const std::string& text,
                           const std::vector<std::string>& buttons, AlertHandler handler) = 0;
    // The back end's own message: a warning alert titled "error_" with the
    // error icon on the light kit background.
    virtual void showBackEndMessage(const std::string& text, const std::vector<std::string>& buttons,
                                    AlertHandler handler) = 0;

    // The sheets, each created on first use and reused.
    virtual void showTwoFactorSheet() = 0;
    virtual void showTwoFactorRevokeSheet() = 0;
    virtual void showAccountSelector(const std::vector<NoxaLoginAccountOption>& options) = 0;
};

// The classic console window of a signed-in technician.
class ClassicConsoleWindow {
public:
    virtual ~ClassicConsoleWindow() = default;
    virtual void showWindow() = 0;
    virtual void closeWindow() = 0;
    // Logs out; the window calls `LoginController::onSuccessfulLogout`
    // afterwards.
    virtual void doLogout() = 0;
    // The window's own quit question; answers whether quitting goes on.
    virtual bool showExitPopup() = 0;
};

// Where the classic sign-in hands over: the classic console window and the
// application controller.
class ClassicConsoleOpener {
public:
    virtual ~ClassicConsoleOpener() = default;
    virtual std::shared_ptr<ClassicConsoleWindow> initWithUserData(std::shared_ptr<UserData> userData,
                                                                   LoginController& loginController) = 0;
    // The application controller's session start and its main window.
    virtual void prepareWithUserData(std::shared_ptr<UserData> userData) = 0;
    virtual void showMainWindow() = 0;
};

// The classic login window's controller: single sign-on through the
// browser (the window's only button), or e-mail and password with the
// pre-login and an optional two-factor code; the account choice; the login
// request with force login; the web form after sign-in; the hand-over to
// the classic console window and the application controller; logout and
// return; the language; password recovery; the tidying when the window
// loads; and the quit question.
//
// The classic window offers no choice to remember a password, so none is
// saved: the automatic sign-in finds none and leaves the form enabled.
// A single sign-on account signs in under its own user name on each
// attempt; the password path keeps the typed name.
//
// Threads: main thread only; back-end answers, stored values and the
// browser sign-in's callbacks arrive on the main queue.
class LoginController : public NoxaSsoLoginDelegate,
                        public VuComServerCommDelegate,
                        public std::enable_shared_from_this<LoginController> {
public:
    static constexpr int kAlertInformation = 0;
    static constexpr int kAlertError = 1;
    static constexpr int kAlertWarning = 2;
    static constexpr int kFirstButton = 1000;
    static constexpr const char* kLanguageKey = "cbLanguage";

    struct Services {
        // Defaults: the console's sign-on, login and pre-login.
        NoxaSSOLoginPresenter::SsoFactory makeSsoLogin;
        NoxaSSOLoginPresenter::LoginStarter startLogin;
        PreLoginStarter startPreLogin;
        // None: `ConfigIniManager::shared()` and the standard defaults.
        ConfigIniManager* settings = nullptr;
        platform::UserDefaults* defaults = nullptr;
        std::shared_ptr<ClassicConsoleOpener> console;
        // The self-update; none: the check is only logged.
        std::shared_ptr<LoginUpdateController> updates;
        // Ends the application on the next turn of the main queue.
        std::function<void()> terminate;
        // Defaults: the console's log folder, the running program's folder
        // and the recovery page of the endpoints.
        std::filesystem::path logFolder;
        std::filesystem::path programFolder;
        std::string forgotPasswordURL;
    };

    LoginController(LoginWindowView& window, Services services);
    ~LoginController() override;

    // The set-up when the window has loaded.
    void windowDidLoad();

    // The window's delegate.
    void didPromptSsoLogin() { doSsoLogin(); }
    void didPromptLoginWithUserName(const std::string& username, const std::string& password) {
        doLogin(username, password);
    }
    void didPromptForgotPasswordWithUserName(const std::string& address) { forgotPassword(address); }
    void didPromptRetryForgotPassword() { retryForgotPassword(); }
    void didPromptChangeLanguageWithValue(const std::string& displayName);

    // Sign-in.
    void doSsoLogin();
    void doLogin(const std::string& username, const std::string& password);
    void doAutoLogin();
    void ssoLoginHandleLoginAccountOptions(NoxaSsoLoginBase& sso,
                                           const std::vector<NoxaLoginAccountOption>& options) override;
    void ssoLoginCanceledWithError(NoxaSsoLoginBase& sso, const std::optional<std::string>& error) override;
    void processLoginOptions(const std::vector<NoxaLoginAccountOption>& options);
    void handleAccountOptionSelection(const NoxaLoginAccountOption& option);
    void handlePreLoginCallback(const NoxaPreLoginResults& results);
    void handleLoginCallbackCalled(const LoginValidation& result);

    // The sheets.
    void handleTwoFactorPreLogin(const std::string& code);
    void handleTwoFactorRevokeRequest();
    void handleTwoFactorRevoke(const std::string& code);
    void cancelLogin() { onSuccessfulLogout(); }

    // Logout and return.
    void logout();
    void onSuccessfulLogout();
    void windowDidBecomeMain();

    void changeLoginFormStatus(bool enabled) { window_.changeLoginFormStatus(enabled); }
    void changeLoginProgressStatus(bool inProgress) { window_.changeLoginProgressStatus(inProgress); }
    void translate();

    // Password recovery.
    void forgotPassword(const std::string& address);
    void retryForgotPassword();
    void processForgotPasswordResponse(const std::string& text);
    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;
    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;

    // The quit question: whether the window may close now, the alert, and
    // the answer to the application's quit request.
    bool windowShouldClose();
    void showCloseAlert();
    bool showExitPopup();

    // State.
    bool requiresShowAlert() const { return requiresShowAlert_; }
    void setRequiresShowAlert(bool on) { requiresShowAlert_ = on; }
    bool isExitExpected() const { return isExitExpected_; }
    void setIsExitExpected(bool on) { isExitExpected_ = on; }
    const std::shared_ptr<ClassicConsoleWindow>& consoleController() const { return consoleController_; }
    const CustomWKWebViewController* webViewController() const { return webViewController_.get(); }
    const std::optional<std::string>& revoke2FAAuthURL() const { return revoke2FAAuthURL_; }
    const std::string& username() const { return username_; }
    const std::optional<std::string>& deviceToken() const { return deviceToken_; }
    const std::string& loginToken() const { return loginToken_; }
    const std::string& macConsoleVersion() const { return macConsoleVersion_; }
    const std::optional<std::string>& updateSkipVersion() const { return updateSkipVersion_; }
    const std::optional<std::string>& updateDontRemindMeUntilDate() const { return updateDontRemindMeUntilDate_; }
    const std::shared_ptr<NoxaSsoLoginBase>& ssoLogin() const { return ssoLogin_; }
    bool holdsPreLogin() const { return preLogin_ != nullptr; }
    bool holdsLogin() const { return login_ != nullptr; }
    LoginWindowView& loginWindow() { return window_; }

private:
    ConfigIniManager& settings();
    platform::UserDefaults& defaults();
    void startLogin(bool forceLogin);
    void startPreLogin(const std::optional<std::string>& twoFACode);
    void showSignedIn();
    void showWebForm(const std::string& url);
    void showRecoveryError();
    void showError(const std::string& text);

    LoginWindowView& window_;
    Services services_;
    bool requiresShowAlert_ = false;
    bool isExitExpected_ = false;
    std::shared_ptr<ClassicConsoleWindow> consoleController_;
    std::optional<std::string> revoke2FAAuthURL_;
    std::string username_;
    std::string password_;
    std::optional<std::string> deviceToken_;
    std::string loginToken_;
    // Set by the password sign-in: its accounts sign in under the typed name.
    bool passwordSignIn_ = false;
    std::shared_ptr<VuComServerComm> forgotPasswordCommServer_;
    std::unique_ptr<CustomWKWebViewController> webViewController_;
    std::string macConsoleVersion_;
    std::optional<std::string> updateSkipVersion_;
    std::optional<std::string> updateDontRemindMeUntilDate_;
    std::shared_ptr<void> preLogin_;
    std::shared_ptr<void> login_;
    std::shared_ptr<NoxaSsoLoginBase> ssoLogin_;
    // Counts the device-token reads begun, so that a late one of an earlier
    // attempt starts nothing.
    uint64_t attempt_ = 0;
};

// The language box's rules: the display names in the table's code order,
// the name of the system's first preferred language cut at its first "-"
// ("English" when the table lacks it), and a display name's code cut the
// same way.
namespace LanguageChoice {
std::vector<std::string> displayNames();
std::string preferredDisplayName(const std::vector<std::string>& preferred);
std::optional<std::string> codeForDisplayName(const std::string& displayName);
}  // namespace LanguageChoice

}  // namespace console
