/*
 * Exercises the sign-in feature on its own, under a bare 900 by 700 parent window instead of a
 * session. SetUp gives the feature services that translate through the English table, use the base
 * fixture's model, and record every link opened rather than launching it. Each test opens the
 * feature with the same request and follows the password and second-factor panels, single-sign-on
 * polling, or refusals. signedIn counts completed sign-ins, so a second successful opening raises
 * it to 2.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "support/LanguageTables.h"
#include "support/QtApplication.h"
#include "support/UserInput.h"
#include "viewer/lockwell/LockwellTestSupport.h"
#include "viewer/lockwellui/LockwellSignInFeature.h"

namespace lockwelltest {
namespace {

using fixtures::LockwellService;

void typeInto(QWidget& widget, const QString& text) { farlink::test::clickAndType(widget, text); }

// Sent to the window rather than to a field, so it submits whichever panel is showing.
void pressReturn(QWidget& window) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
}

// Saves the picture as lockwell-<name>.png in the artefacts directory; a failed save is ignored.
void grab(QWidget& widget, const char* name) {
    QDir().mkpath(FARLINK_ARTEFACTS_DIR);
    widget.grab().save(QString("%1/lockwell-%2.png").arg(FARLINK_ARTEFACTS_DIR).arg(name));
}

// The sign-in of a session window, against the service.
class LockwellSignInWindowTest : public LockwellServiceTest {
protected:
    void SetUp() override {
        // The Qt application must exist before the base set-up and before any widget is created.
        farlink::test::qtApplication();
        LockwellServiceTest::SetUp();
        sessionWindow = std::make_unique<QWidget>();
        sessionWindow->resize(900, 700);
        sessionWindow->show();
        viewer::LockwellLoginViewController::Services made;
        // The English table, so that the pictures show real texts.
        made.language = [table = farlink::test::readLanguageTable(std::filesystem::path(FARLINK_SOURCE_DIR) /
                                                                  "resources/languages/en.json")](
                            const std::string& key) {
            // A key missing from the table is shown as the key itself.
            const auto found = table.find(key);
            return found == table.end() ? key : found->second;
        };
        made.model = services();
        made.adminPage = "https://www.example.com/admin";
        // Links are recorded, so the admin-page test can compare them.
        made.openUrl = [this](const std::string& url) { opened.push_back(url); };
        feature = std::make_shared<viewer::LockwellSignInFeature>(made);
        feature->setOnSignedIn([this] { ++signedIn; });
        request.technicianUsername = kTechnician;
        request.clientName = "Farlink Viewer 1.0";
    }

    void TearDown() override {
        // The feature goes first, while its parent window still exists.
        feature.reset();
        sessionWindow.reset();
        LockwellServiceTest::TearDown();
    }

    viewer::LockwellLoginViewController& controller() { return *feature->controller(); }
    QWidget& window() { return *controller().window(); }

    void fillLogin(const LockwellService::Account& account) {
        typeInto(*controller().usernameField(), QString::fromStdString(account.email));
        typeInto(*controller().passwordField(), QString::fromStdString(account.password));
        typeInto(*controller().passphraseField(), QString::fromStdString(account.passphrase));
    }

    std::unique_ptr<QWidget> sessionWindow;
    std::shared_ptr<viewer::LockwellSignInFeature> feature;
    viewer::LockwellRequest request;
    std::vector<std::string> opened;
    int signedIn = 0;
};

TEST_F(LockwellSignInWindowTest, PasswordAndSecondFactorThenSilentRenewal) {
    LockwellService::Account account;
    account.mfaType = "google";
    account.mfaCode = "123456";
    service.setAccount(account);

    feature->open(request, sessionWindow.get());
    main->drain();
    ASSERT_TRUE(window().isVisible());
    EXPECT_TRUE(controller().loginPanelShown());
    // The data-centre box starts at index 2. Switching it to 3 before signing in is what makes the
    // stored record's data centre "de".
    EXPECT_EQ(controller().datacenterBox()->currentIndex(), 2);
    EXPECT_FALSE(controller().loginButton()->isEnabled());
    EXPECT_TRUE(controller().ssoButton()->isEnabled());
    fillLogin(account);
    EXPECT_TRUE(controller().loginButton()->isEnabled());
    controller().datacenterBox()->setCurrentIndex(3);
    grab(window(), "login");

    pressReturn(window());
    // The login button is disabled while the request is in flight.
    EXPECT_FALSE(controller().loginButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !controller().loginPanelShown(); }));
    EXPECT_EQ(controller().codeField()->maxLenght(), 6);
    EXPECT_EQ(controller().twoFactorInfoLabel()->text().toStdString(), "Enter the code from Google Authenticator.");
    EXPECT_FALSE(controller().pushButton()->isVisibleTo(&window()));

    // A wrong code is refused on the second-factor panel.
    typeInto(*controller().codeField(), "65432");
    EXPECT_FALSE(controller().submitButton()->isEnabled());
    typeInto(*controller().codeField(), "9");
    ASSERT_TRUE(controller().submitButton()->isEnabled());
    grab(window(), "second-factor");
    pressReturn(window());
    ASSERT_TRUE(waitFor([&] { return controller().twoFactorErrorLabel()->isVisibleTo(&window()); }));

    // The field is cleared first, so the right code is not appended to the wrong one.
    farlink::test::clickAndClear(*controller().codeField());
    typeInto(*controller().codeField(), QString::fromStdString(account.mfaCode));
    controller().submitButton()->click();
    ASSERT_TRUE(waitFor([&] { return signedIn == 1; }));
    EXPECT_FALSE(window().isVisible());
    // The first request the service saw must carry the typed email.
    EXPECT_EQ(service.requests().at(0).fields.at("email"), account.email);
    auto [loaded, record] = storedRecord();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(record.datacenter, "de");
    EXPECT_EQ(record.accessToken, service.accessToken());

    // The next opening renews silently against the stored data centre.
    feature->open(request, sessionWindow.get());
    ASSERT_TRUE(waitFor([&] { return signedIn == 2; }));
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(service.count("v2/auth/refresh"), 1u);
    EXPECT_EQ(storedRecord().second.accessToken, "access-token-1-renewed");
}

TEST_F(LockwellSignInWindowTest, SingleSignOnThroughTheWebWindow) {
    // The service reports a pending sign-in on two polls before it hands out a token.
    service.setPendingPolls(2);
    feature->open(request, sessionWindow.get());
    main->drain();
    controller().ssoButton()->click();
    EXPECT_FALSE(controller().ssoButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return web->isOpen() && service.count("v2/sso/get_token") == 1; }));
    EXPECT_EQ(web->urls.at(0).rfind("https://us.lockwell.example.com/?sso_initiate_token=", 0), 0u);
    // A weak reference lets the model be released after sign-in without the test keeping it alive.
    const std::weak_ptr<viewer::NoxaLockwellLoginModel> model = controller().ssoLoginModel();
    ASSERT_TRUE(waitFor([&] { return model.lock() && model.lock()->isPollArmed(); }));
    // Each pass moves the fake clock 5 seconds, then waits until another poll has been sent and
    // re-armed, or until the sign-in has finished.
    for (size_t poll = 1; poll <= 2; ++poll) {
        clock->advance(std::chrono::seconds(5));
        ASSERT_TRUE(waitFor([&] {
            const auto held = model.lock();
            return signedIn == 1 || (service.count("v2/sso/get_token") > poll && held && held->isPollArmed());
        }));
    }
    ASSERT_TRUE(waitFor([&] { return signedIn == 1; }));
    EXPECT_FALSE(web->isOpen());
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(storedRecord().first);
}

TEST_F(LockwellSignInWindowTest, RefusalsShowOnTheLoginPanel) {
    feature->open(request, sessionWindow.get());
    main->drain();
    LockwellService::Account wrong;
    // Only the password differs from the service's account, so the service refuses the login.
    wrong.password = "wrong";
    fillLogin(wrong);
    controller().loginButton()->click();
    ASSERT_TRUE(waitFor([&] { return controller().loginErrorLabel()->isVisibleTo(&window()); }));
    EXPECT_EQ(controller().loginErrorLabel()->text().toStdString(),
              "The e-mail, password or passphrase is not correct.");
    EXPECT_TRUE(controller().loginButton()->isEnabled());
    grab(window(), "refused");

    // A renewal refused outright fills the hidden window's label and shows
    // the login; one refused otherwise shows the login too.
    controller().close();
    // A valid stored record, combined with a refused renewal, makes the next opening fall back to
    // the visible login.
    storeRecord(service.accessToken(), service.refreshToken());
    service.refuseRenewal(2001);
    feature->open(request, sessionWindow.get());
    ASSERT_TRUE(waitFor([&] { return window().isVisible(); }));
    EXPECT_EQ(signedIn, 0);

    // The admin link goes through openUrl, so it is recorded instead of opened.
    controller().lockwellAdminClick();
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.com/admin"});
}

}  // namespace
}  // namespace lockwelltest
