// The sign-in window with the password view offscreen: the view, the
// two-factor sheet and the account chooser after it; pictures go to the
// gallery folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QDialog>
#include <QDir>
#include <QLayout>
#include <QListView>

#include <filesystem>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/signinui/Noxa2FAViewController.h"
#include "console/signinui/NoxaLoginViewController.h"
#include "console/signinui/NoxaLoginWindowController.h"
#include "console/signinui/NoxaSelectRegionViewController.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaPopUpButton.h"
#include "console/widgets/NoxaSecureTextField.h"
#include "console/widgets/NoxaTextField.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "platform/MainQueue.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "support/QtApplication.h"
#include "support/UserInput.h"

namespace {

QString passwordGallery() {
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    return folder;
}

struct SentPreLogin {
    std::string username;
    std::optional<std::string> code;
    console::NoxaPreLogin::Callback callback;
};

class PasswordWindowTest : public testing::Test {
protected:
    // Construction order matters: the Qt application and the main queue exist before the window is
    // built, and the shared configuration is set to the password method before the controller is
    // constructed, which the first test relies on when it finds the password view.
    PasswordWindowTest() {
        farlink::test::qtApplication();
        platform::MainQueue::install(main);
        noxa::Configuration::setShared(noxa::Configuration::fromText("signin.method = password"));
        console::NoxaSSOLoginPresenter::Services services;
        services.settings = &settings;
        // Stub login that records each username and returns a dummy handle; its callback is never
        // called, so a login started through it never finishes.
        services.startLogin = [this](const std::string& username, const std::string&,
                                     const std::optional<std::string>&, bool, console::Login::Callback) {
            loginsFor.push_back(username);
            return std::make_shared<int>(0);
        };
        window = std::make_unique<console::NoxaLoginWindowController>("Farlink Console", services);
        // Autologin is switched off, and queued work is drained after showing, so each test starts
        // from an idle form.
        window->setDisableAutologin(true);
        window->showWindow(false);
        main->drain();
    }
    // Teardown runs in reverse: the window goes first and its queued work is drained while the
    // queue is still installed, then the shared configuration and endpoint region are reset so the
    // next test starts from defaults, and the per-process defaults file is deleted.
    ~PasswordWindowTest() override {
        window.reset();
        main->drain();
        noxa::Configuration::setShared(noxa::Configuration());
        noxa::NoxaEndpointsManager::sharedInstance().setRegion(std::nullopt);
        platform::MainQueue::install(nullptr);
        std::filesystem::remove(defaults.file());
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    // The file name carries the process id, so test processes running at the same time do not
    // share one defaults file.
    platform::UserDefaults defaults{std::filesystem::temp_directory_path() /
                                        ("password-window-" + std::to_string(::getpid()) + ".json"),
                                    0};
    // Secrets go to an in-memory store, so nothing is kept after the test.
    console::ConfigIniManager settings{defaults, {std::make_shared<platform::MemorySecretStore>(), nullptr, nullptr}};
    std::vector<std::string> loginsFor;
    std::unique_ptr<console::NoxaLoginWindowController> window;
};

TEST_F(PasswordWindowTest, TheConfigurationChoosesThePasswordView) {
    // Under the password method the window has no SSO content view; the password view controller
    // stands in its place.
    ASSERT_EQ(window->contentViewController(), nullptr);
    console::NoxaLoginViewController* view = window->passwordViewController();
    ASSERT_NE(view, nullptr);
    const auto& items = view->languagePopUp()->items();
    // Six languages are expected; only the first and last titles are pinned below.
    ASSERT_EQ(items.size(), 6u);
    // Languages by their own names, as the settings tab shows them.
    EXPECT_EQ(items[0].title, "English");
    EXPECT_EQ(items[5].title, "Italiano");
    EXPECT_GE(view->languagePopUp()->selectedItemIndex(), 0);
    EXPECT_FALSE(view->languagePopUp()->text().isEmpty());
    // The popup shows a language's name, not the bare code "en".
    EXPECT_NE(view->languagePopUp()->text(), "en");
    EXPECT_EQ(view->loginButton()->text().toStdString(), console::NoxaLanguage::get("login_now"));
    EXPECT_EQ(view->passwordTextField()->placeholderText().toStdString(), console::NoxaLanguage::get("password"));
    EXPECT_TRUE(window->window()->grab().save(passwordGallery() + "/password-idle.png"));

    // An address without "@" is typed and login clicked; only the resulting picture is saved, and
    // nothing about the error is asserted.
    farlink::test::clickAndType(*view->emailTextField(), QStringLiteral("not an address"));
    view->loginButton()->click();
    main->drain();
    EXPECT_TRUE(window->window()->grab().save(passwordGallery() + "/password-invalid-email.png"));
}

TEST_F(PasswordWindowTest, TwoFactorSheetThenTheChooser) {
    std::vector<SentPreLogin> sent;
    // This test needs a pre-login stub, so it builds its own view with its own services; the
    // window's own password view is hidden behind it.
    console::NoxaLoginPresenter::Services services;
    services.settings = &settings;
    services.startPreLogin = [&](const std::string& u, const std::string&, const std::optional<std::string>&,
                                 const std::optional<std::string>& code, console::NoxaPreLogin::Callback cb) {
        sent.push_back({u, code, std::move(cb)});
        return std::make_shared<int>(0);
    };
    services.startLogin = [this](const std::string& username, const std::string&, const std::optional<std::string>&,
                                 bool, console::Login::Callback) {
        loginsFor.push_back(username);
        return std::make_shared<int>(0);
    };
    // The view gets the window as its Qt parent, so the window deletes it when the fixture resets
    // the window.
    auto* view = new console::NoxaLoginViewController(services, window->window());
    window->window()->layout()->addWidget(view);
    window->passwordViewController()->hide();
    view->viewDidLoad(true);
    main->drain();
    farlink::test::clickAndType(*view->emailTextField(), QStringLiteral("tess@example.com"));
    farlink::test::clickAndType(*view->passwordTextField(), QStringLiteral("s3cret"));
    view->loginButton()->click();
    main->drain();
    // Valid email and password produce exactly one pre-login request, whose callback is kept in
    // `sent` so the test can answer it.
    ASSERT_EQ(sent.size(), 1u);
    console::NoxaPreLoginResults twoFactor;
    twoFactor.code = "0x8FFFFFFE";
    twoFactor.is2FARequired = true;
    // Calling the stored callback plays the service's reply asking for two-factor, which opens the
    // sheet once the queue is drained.
    sent[0].callback(twoFactor);
    main->drain();

    console::Noxa2FAViewController* sheet = view->twoFactorSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->sheet(), nullptr);
    farlink::test::clickAndType(*sheet->authCodeTextField(), QStringLiteral("123"));
    sheet->loginButton()->click();
    // Clicking the sheet's button with only "123" in the field sends no new request; the count
    // stays at one.
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sheet->grab().save(passwordGallery() + "/password-two-factor.png"));
    // Return in the field sends the code as the button does.
    farlink::test::clickAndType(*sheet->authCodeTextField(), QStringLiteral("456\r"));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].code, "123456");

    console::NoxaPreLoginResults accepted;
    accepted.code = "0x00000001";
    // Two options with the same user but different regions; the chooser shows one row per option,
    // so two rows.
    accepted.loginAccountOptions = {{"tess@example.com", std::nullopt, "Tess", "LT-1", "eu", "Europe"},
                                    {"tess@example.com", std::nullopt, "Tess (US)", "LT-2", "us", "United States"}};
    sent[1].callback(accepted);
    main->drain();
    console::NoxaSelectRegionViewController* chooser = view->accountChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->outlineView()->model()->rowCount(), 2);
    EXPECT_TRUE(chooser->grab().save(passwordGallery() + "/password-chooser.png"));
    // A sheet still open when its window goes is taken down by the kit's
    // view mid-destruction; close it the way the technician would.
    chooser->dismissFromParentVC();
    main->drain();
}

}  // namespace
