// The secure-login forms as the technician meets them: an agent that asks
// for a master password, a remote account or a security code during the
// login, offscreen against the simulated agent.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include <string>

#include "viewer/app/dialogs/NoxaAccountAuthController.h"
#include "viewer/app/dialogs/NoxaRemoteAccountAuthController.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/sessionmenuui/YelmMainMenuButton.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"
#include "viewer/vault/ProviderStatusReceiver.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/PasswordTextDelegate.h"

namespace {

using namespace viewertest;

// The master password "s3cret" as the agent checks it: SHA-256 of its
// Windows-1252 bytes in upper-case hexadecimal.
constexpr const char* kMasterCred = "<CRED><PASS>1EC1C26B50D5D3C58D9583181AF8076655FE00756BF7285940BA3670F99FCBA0"
                                    "</PASS></CRED>";

class SecureLoginWindowTest : public SessionWindowFixture {
protected:
    // The agent gives these answers to the session-start requests in order: the first asks for a
    // credential, and the next one accepts.
    void start(std::vector<std::string> answers) {
        Session session;
        session.login.sessionStartAnswers = std::move(answers);
        startSession(session);
    }
    // The second session-start request, which carries the answer.
    std::string answered() {
        // If a second request never comes, this returns an empty string, so the callers' find
        // fails and prints the requests.
        if (!running([&] { return login->sessionStarts().size() >= 2; })) return {};
        return login->sessionStarts()[1];
    }
    // Each character goes to the field as a key press that carries only its text, so the field
    // handles it as typing, and the code form's OK check sees each step.
    static void type(QWidget* field, const std::string& text) {
        for (char c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(c)));
            QCoreApplication::sendEvent(field, &press);
        }
    }
    // A Return key release, not a press, sent to the form itself; the remote account test expects
    // it to submit.
    static void pressReturn(QWidget* form) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(form, &release);
    }
};

TEST_F(SecureLoginWindowTest, TheMasterPasswordFormCompletesTheLogin) {
    // AUTH_TYPE 1 brings up the master password form.
    start({"AUTH_REQUIRED<AUTH_TYPE>1</AUTH_TYPE>", "OK"});
    ASSERT_TRUE(running([&] { return window->noxaAccountView() && !window->authBox()->isHidden(); }));
    auto* form = window->noxaAccountView();
    EXPECT_TRUE(window->loadingBox()->isHidden());
    // A standalone session may pick the password from the vault.
    EXPECT_TRUE(form->passwordManagerEnabled());
    form->passwordTextField()->setPassword("s3cret");
    form->OKBtn()->click();
    // The field is emptied as the password goes.
    EXPECT_TRUE(form->GetPassword().empty());
    EXPECT_TRUE(window->authBox()->isHidden());
    EXPECT_NE(answered().find(kMasterCred), std::string::npos) << login->sessionStarts().back();
    EXPECT_TRUE(showing(window->sessionPage()));
}

TEST_F(SecureLoginWindowTest, TheRemoteAccountFormSendsItsTextsEscapedOnReturn) {
    // AUTH_TYPE 2 brings up the remote account form.
    start({"AUTH_REQUIRED<AUTH_TYPE>2</AUTH_TYPE>", "OK"});
    ASSERT_TRUE(running([&] { return window->remoteAccountView() && !window->authBox()->isHidden(); }));
    auto* form = window->remoteAccountView();
    form->usernameTextField()->setText("ad<min");
    form->passwdTextField()->setPassword("p&w");
    pressReturn(form);
    // "<" and "&" in the typed texts arrive as "&lt;" and "&amp;" inside the credential XML.
    EXPECT_NE(answered().find("<CRED><USER>ad&lt;min</USER><PASS>p&amp;w</PASS></CRED>"), std::string::npos)
        << login->sessionStarts().back();
    EXPECT_TRUE(form->GetPassword().empty());
    EXPECT_TRUE(showing(window->sessionPage()));
}

TEST_F(SecureLoginWindowTest, TheCodeFormTakesAWholeCodeOnly) {
    // The code request shows the code form in the same slot as the account form; OK stays off at
    // five digits and turns on at six.
    start({"TWOFA_REQUIRED", "OK"});
    ASSERT_TRUE(running([&] { return window->noxaAccountView() && !window->authBox()->isHidden(); }));
    auto* form = dynamic_cast<viewer::NoxaTFAAuthController*>(window->noxaAccountView());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->passwordManagerEnabled());
    EXPECT_FALSE(form->OKBtn()->isEnabled());
    type(form->passwordTextField(), "12345");
    EXPECT_FALSE(form->OKBtn()->isEnabled());
    type(form->passwordTextField(), "6");
    EXPECT_TRUE(form->OKBtn()->isEnabled());
    form->OKBtn()->click();
    EXPECT_NE(answered().find("<TWOFA>123456</TWOFA>"), std::string::npos) << login->sessionStarts().back();
    EXPECT_TRUE(showing(window->sessionPage()));
}

TEST_F(SecureLoginWindowTest, TheAgentsCredentialProviderReachesTheWindow) {
    // Provider status packets from the agent switch the password manager on and off, and the vault
    // button follows each change.
    start({"OK"});
    ASSERT_TRUE(showing(window->sessionPage()));
    EXPECT_FALSE(controller->passwordManagerActive());
    agent->send(viewer::ProviderStatusReceiver::kProviderStatusPacket,
                noxa::bytesCopyOf("<provider><loaded/></provider>"));
    ASSERT_TRUE(running([&] { return controller->passwordManagerActive(); }));
    // A standalone session offers the vault button while it is active.
    auto* vault = window->mainMenu()->toolButton(viewer::YelmMainMenuViewController::kVaultCode);
    ASSERT_NE(vault, nullptr);
    EXPECT_TRUE(vault->isEnabled());
    agent->send(viewer::ProviderStatusReceiver::kProviderStatusPacket,
                noxa::bytesCopyOf("<provider><unloaded/></provider>"));
    ASSERT_TRUE(running([&] { return !controller->passwordManagerActive(); }));
    EXPECT_FALSE(vault->isEnabled());
}

}  // namespace
