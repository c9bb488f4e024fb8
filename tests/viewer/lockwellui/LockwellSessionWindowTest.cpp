/*
 * Checks sign-in through a session window's password-manager button against a simulated service
 * whose account demands a second factor. The first opening shows the login window and asks for the
 * email, password and passphrase, then for a code. The second opening renews the stored record
 * without showing any window. startLockwellSession must run before handleLockwellOpenRequest,
 * because it attaches the feature and starts serving.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "support/UserInput.h"
#include "fixtures/lockwell/LockwellService.h"
#include "viewer/app/launch/QtAppPlatform.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/vaultui/VaultSheetFeature.h"

namespace {

const std::string kServiceToken = "7c3e9a0f5b1d8e2a6c4f0b9d3e7a1c5f8b2d6e0a4c9f3b7d1e";

void typeText(QWidget& widget, const QString& text) { farlink::test::clickAndType(widget, text); }

// The password-manager button of a session window, with the program's own
// composition and the simulated service on the session's back end.
class LockwellSessionWindowTest : public viewertest::SessionWindowFixture {
protected:
    // The feature joins the session before it starts; afterwards the host configuration, window
    // attachment and serving follow, as in the picker tests.
    void startLockwellSession() {
        feature = viewer::QtAppPlatform::makeVaultFeature();
        Session session;
        session.credentialStores = feature;
        startSession(session);
        if (HasFatalFailure()) return;
        noxa::Configuration::setShared(noxa::Configuration::fromText(
            configurationText() + "endpoints.lockwell_host = " + viewertest::kHost + "\n"));
        feature->setSessionWindow(window);
        controller->windowFeatures().add(feature);
        service.serveOn(server);
        ASSERT_TRUE(showing(window->sessionPage()));
    }

    QWidget* loginWindow() const { return window->findChild<QWidget*>("LockwellLoginView"); }
    template <class T>
    T* part(const char* name) const {
        return loginWindow() ? loginWindow()->findChild<T*>(name) : nullptr;
    }

    std::shared_ptr<viewer::VaultSheetFeature> feature;
    // The service's account is a default one, except that its second factor is "duo".
    fixtures::LockwellService service{kServiceToken, [] {
                                          fixtures::LockwellService::Account account;
                                          account.mfaType = "duo";
                                          return account;
                                      }()};
};

TEST_F(LockwellSessionWindowTest, SignsInWithASecondFactorAndRenewsAtTheNextOpening) {
    startLockwellSession();
    if (HasFatalFailure()) return;
    controller->handleLockwellOpenRequest();
    ASSERT_TRUE(running([&] { return loginWindow() && loginWindow()->isVisible(); }));

    // Built the same way as the service's account, so the default email, password, passphrase and
    // code typed below all match.
    const fixtures::LockwellService::Account account = [] {
        fixtures::LockwellService::Account made;
        made.mfaType = "duo";
        return made;
    }();
    typeText(*part<QLineEdit>("tfLockwellUsername"), QString::fromStdString(account.email));
    typeText(*part<QLineEdit>("tfLockwellPasswd"), QString::fromStdString(account.password));
    typeText(*part<QLineEdit>("tfLockwellPassphrase"), QString::fromStdString(account.passphrase));
    part<QPushButton>("btLockwellLogin")->click();
    // The code field appears only after the first step is accepted.
    ASSERT_TRUE(running([&] { return part<QWidget>("tfLockwellTwoFACode")->isVisible(); }));
    typeText(*part<QLineEdit>("tfLockwellTwoFACode"), QString::fromStdString(account.mfaCode));
    part<QPushButton>("btLockwellTwoFASubmit")->click();
    ASSERT_TRUE(running([&] { return !loginWindow()->isVisible(); }));
    // Exactly one second-factor request is expected.
    EXPECT_EQ(service.count("v2/auth/consolidated_mfa"), 1u);

    // The stored record renews without a window at the next opening.
    controller->handleLockwellOpenRequest();
    // The second opening must renew once through the refresh path, with no login window shown.
    ASSERT_TRUE(running([&] { return service.count("v2/auth/refresh") == 1; }));
    ASSERT_TRUE(running([&] { return service.accessToken() == "access-token-1-renewed"; }));
    // The viewer has the answer once the picker shows its list: until then
    // the renewal is still on its way back.
    ASSERT_TRUE(running([&] {
        auto* list = window->findChild<QWidget*>("ovSecrets");
        return list != nullptr && list->isVisible();
    }));
    // The login window stays hidden throughout the renewed opening.
    EXPECT_FALSE(loginWindow()->isVisible());
}

}  // namespace
