// The administrator-rights dialog offscreen: its two choices, what OK and
// Cancel send and report, what the fields take, and a picture of it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMainWindow>
#include <QPointer>
#include <QRadioButton>

#include <memory>
#include <string>

#include "fixtures/admin/SystemCommandAgent.h"
#include "support/LogCapture.h"
#include "support/QtApplication.h"
#include "support/RecordingSender.h"
#include "support/UserInput.h"
#include "viewer/adminui/PrivilegesElevationController.h"
#include "viewer/widgets/NoxaButton.h"

namespace {

using namespace viewer;

class ElevationWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        farlink::test::qtApplication();
        window = std::make_unique<QMainWindow>();
        window->resize(800, 600);
        window->show();
        form = PrivilegesElevationController::initWithVuConnection(
            {.connection = session,
             .window = window.get(),
             .onRequestSent = [this] {
                 reports.push_back(dialog->isVisible() ? "sent" : "sent after closing");
                 // The session window lets go of the form from here.
                 if (dropOnReport) form.reset();
             },
             .onRequestCancelled = [this] {
                 reports.push_back(dialog->isVisible() ? "cancelled while shown" : "cancelled");
                 if (dropOnReport) form.reset();
             },
             .openVault = [this] { reports.push_back("vault"); },
             .openPasswordManager = [this] { reports.push_back("password manager"); }},
            [](const std::string& key) { return "T:" + key; });
        held = form.get();
        alive = form;
        form->showView();
        dialog = held->window();
        username = held->usernameTextView;
        password = held->passwordTextView;
    }
    void TearDown() override {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
    }

    // The agent's reading of every request sent.
    std::vector<fixtures::SystemCommand> received() {
        std::vector<fixtures::SystemCommand> commands;
        for (const auto& [type, body] : session->sent) {
            EXPECT_EQ(type, 8u);
            const auto command = fixtures::readSystemCommand(body);
            EXPECT_TRUE(command);
            if (command) commands.push_back(*command);
        }
        return commands;
    }
    // A click into the field, then the keys, as the technician types.
    void type(QLineEdit* field, const QString& text) { farlink::test::clickAndType(*field, text); }
    bool fieldsEnabled() const {
        return held->usernameTextView->isEnabled() && held->passwordTextView->isEnabled() &&
               held->vaultsButton->isEnabled() && held->lockwellButton->isEnabled();
    }

    std::unique_ptr<QMainWindow> window;
    std::shared_ptr<farlink::test::RecordingSender> session = std::make_shared<farlink::test::RecordingSender>();
    std::shared_ptr<PrivilegesElevationController> form;
    // The form as shown; not to be used once `alive` has expired.
    PrivilegesElevationController* held = nullptr;
    std::weak_ptr<PrivilegesElevationController> alive;
    // Its window and fields, which outlive it until the event loop turns.
    QPointer<QDialog> dialog;
    QPointer<QLineEdit> username;
    QPointer<QLineEdit> password;
    bool dropOnReport = true;
    std::vector<std::string> reports;
};

TEST_F(ElevationWindowTest, OpensInTheRemoteUsersChoice) {
    ASSERT_TRUE(held->window()->isVisible());
    EXPECT_TRUE(held->window()->isModal());
    EXPECT_EQ(held->window()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(held->clientProvideCredentialsRadio->isChecked());
    EXPECT_FALSE(held->techProvideCredentialsRadio->isChecked());
    EXPECT_FALSE(fieldsEnabled());
    EXPECT_TRUE(held->okBtn->isEnabled());
    EXPECT_EQ(held->titleLabel->text(), "T:request_admin_privileges_title");
    EXPECT_EQ(held->passwordTextView->echoMode(), QLineEdit::Password);

    held->techProvideCredentialsClick();
    held->vaultsButton->click();
    held->lockwellButton->click();
    EXPECT_EQ(reports, (std::vector<std::string>{"vault", "password manager"}));
    held->window()->grab().save("/tmp/farlink-privileges-elevation.png");
}

TEST_F(ElevationWindowTest, SwitchingBackKeepsTheFieldsAndAsksTheRemoteUser) {
    held->techProvideCredentialsRadio->click();
    EXPECT_TRUE(fieldsEnabled());
    // A credential picked in the vault fills both fields, the choice stays.
    held->setUsername("admin", "s3cret!x");
    EXPECT_TRUE(held->techProvideCredentialsRadio->isChecked());
    held->clientProvideCredentialsRadio->click();
    EXPECT_FALSE(fieldsEnabled());
    EXPECT_EQ(held->usernameTextView->text(), "admin");
    EXPECT_EQ(held->passwordTextView->text(), "s3cret!x");

    LogCapture log;
    held->okBtn->click();
    const auto commands = received();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, 4u);
    // Reported before the dialog closed; the form outlived its handler
    // and is gone now that the session window let go of it.
    EXPECT_EQ(reports, std::vector<std::string>{"sent"});
    EXPECT_TRUE(alive.expired());
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(username->text().isEmpty());
    EXPECT_TRUE(password->text().isEmpty());
}

TEST_F(ElevationWindowTest, TheTechniciansAccountNeedsBothFields) {
    held->techProvideCredentialsRadio->click();
    EXPECT_FALSE(held->okBtn->isEnabled());
    type(held->usernameTextView, "admin");
    EXPECT_FALSE(held->okBtn->isEnabled());
    type(held->passwordTextView, "   ");
    EXPECT_FALSE(held->okBtn->isEnabled());
    // Clicked anyway (the button is disabled): no request, no report.
    held->okBtnClick();
    EXPECT_TRUE(session->sent.empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(held->window()->isVisible());

    held->passwordTextView->clear();
    LogCapture log;
    type(held->passwordTextView, "s3cret!x");
    ASSERT_TRUE(held->okBtn->isEnabled());
    held->okBtn->click();
    const auto commands = received();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, 7u);
    EXPECT_EQ(commands[0].text, "<USERNAME>admin</USERNAME><PASSWORD>s3cret!x</PASSWORD>");
    EXPECT_EQ(reports, std::vector<std::string>{"sent"});
    EXPECT_TRUE(alive.expired());
    // Closed and cleared.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_TRUE(username->text().isEmpty());
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST_F(ElevationWindowTest, CancelSendsNothingAndClears) {
    dropOnReport = false;
    // Escape and the window's close button are a Cancel as well.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "cancel button");
        reports.clear();
        held->showView();
        // Every showing starts over in the remote user's choice.
        EXPECT_TRUE(held->clientProvideCredentialsRadio->isChecked());
        EXPECT_FALSE(fieldsEnabled());
        held->techProvideCredentialsRadio->click();
        held->setUsername("admin", "s3cret!x");
        if (escape) {
            dialog->reject();
        } else {
            held->cancelBtn->click();
        }
        EXPECT_TRUE(session->sent.empty());
        // Reported once the dialog has closed.
        EXPECT_EQ(reports, std::vector<std::string>{"cancelled"});
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(username->text().isEmpty());
        EXPECT_TRUE(password->text().isEmpty());
    }
}

TEST_F(ElevationWindowTest, TheAccountReachesTheAgentAsTyped) {
    held->techProvideCredentialsRadio->click();
    // Markup characters and blanks are part of real accounts: nothing is
    // escaped or trimmed.
    type(held->usernameTextView, QString::fromUtf8("ad<min> "));
    type(held->passwordTextView, QString::fromUtf8("p&w\"'<ö>"));
    held->okBtn->click();
    const auto commands = received();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, 7u);
    EXPECT_EQ(commands[0].text, "<USERNAME>ad<min> </USERNAME><PASSWORD>p&w\"'<ö></PASSWORD>");
    // One byte a character in Windows-1252, "ö" too.
    EXPECT_EQ(commands[0].length, 42u + 8u + 8u);
}

TEST_F(ElevationWindowTest, APickedAccountTheAgentCannotReadIsNamedAndNotSent) {
    dropOnReport = false;
    held->techProvideCredentialsRadio->click();
    struct Case {
        const char* username;
        const char* password;
        const char* message;
    };
    for (const Case& c : {Case{"admin", "pass\xC5\x82", "T:request_admin_privileges_password_unsupported"},
                          Case{"\xE4\xB8\xAD", "password", "T:request_admin_privileges_username_unsupported"}}) {
        SCOPED_TRACE(c.message);
        // As the vault or the password manager fills the fields.
        held->setUsername(c.username, c.password);
        held->okBtn->click();
        EXPECT_TRUE(session->sent.empty());
        EXPECT_TRUE(reports.empty()) << "no restart to wait for";
        EXPECT_TRUE(dialog->isVisible());
        auto* alert = dialog->findChild<QMessageBox*>();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->text().toStdString(), c.message);
        delete alert;
    }
}

TEST_F(ElevationWindowTest, RefusesCharactersWindows1252CannotCarry) {
    held->techProvideCredentialsRadio->click();
    type(held->usernameTextView, QString::fromUtf8("Jörg"));
    type(held->passwordTextView, QString::fromUtf8("€ł中x"));
    EXPECT_EQ(held->usernameTextView->text(), QString::fromUtf8("Jörg"));
    EXPECT_EQ(held->passwordTextView->text(), QString::fromUtf8("€x"));
}

}  // namespace
