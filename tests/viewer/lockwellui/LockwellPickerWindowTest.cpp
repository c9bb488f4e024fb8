/*
 * Drives the password-manager picker of a session window end to end against a simulated service
 * whose account holds two clients, two folders and two passwords. Each test starts a session
 * carrying the vault feature, signs in through the login window or through a stored sign-in, then
 * works the picker's outline, detail labels and buttons. A fill is checked in one of two ways: as
 * system-command packets decrypted with the injection key the session info advertised, or as a
 * credential sent in a repeated session start. startPickerSession must run before signIn, and
 * signIn must succeed before the lookup helpers are used, since they search under the picker
 * window.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QAction>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWidget>

#include "fixtures/admin/SystemCommandAgent.h"
#include "fixtures/lockwell/LockwellService.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "support/LanguageTables.h"
#include "support/UserInput.h"
#include "viewer/app/launch/QtAppPlatform.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/vaultui/VaultSheetFeature.h"

namespace {

using fixtures::LockwellService;

// Passed to the simulated service when it is built; the tests never read it back.
const std::string kPickerServiceToken = "7c3e9a0f5b1d8e2a6c4f0b9d3e7a1c5f8b2d6e0a4c9f3b7d1e";
// The same key is advertised to the viewer through the session info and used by injections() to
// decrypt fill commands, so both ends must agree on it.
const std::string kInjectionKey = "agent-injection-key";

// Base64-encodes the key with Dash padding inside the tag the session info carries; without this
// tag the viewer has no key to encrypt fills with.
std::string injectionKeyInformation() {
    return "<credential_injection_key>" + noxa::base64Encode(noxa::bytesOf(kInjectionKey), noxa::Base64Padding::Dash) +
           "</credential_injection_key>";
}

void typeIntoPicker(QWidget& widget, const QString& text) { farlink::test::clickAndType(widget, text); }

// The folder IDs give the outline its shape: Linux ("11") has parent "10" (Servers), and Servers
// has parent "0". So db01 lands at Acme/Servers/Linux, while Router, whose folder is "0", sits
// directly under Beta, which yields the seven rows the first test expects.
LockwellService::Contents account() {
    LockwellService::Contents contents;
    contents.clients = {{"1", "Acme"}, {"2", "Beta"}};
    contents.folders = {{"10", "1", "Servers", "0"}, {"11", "1", "Linux", "10"}};
    LockwellService::Password db;
    db.id = "p-db01";
    db.clientID = "1";
    db.folderID = "11";
    db.description = "db01";
    db.username = "postgres";
    db.password = "s3cret!";
    db.credentialName = "Database";
    db.notes = "Primary";
    db.url = "https://db01.example.com";
    db.dataChange = 1774188300;  // a 22nd
    contents.passwords.push_back(db);
    // Copying db01 keeps its credential name, notes and URL; only the fields below differ.
    LockwellService::Password router = db;
    router.id = "p-router";
    router.clientID = "2";
    router.folderID = "0";
    router.description = "Router";
    router.username = "admin";
    router.password = "r0uter";
    router.dataChange = int64_t(1) << 40;  // beyond any date the clock holds
    contents.passwords.push_back(router);
    return contents;
}

// The password-manager picker on a session window: the program's own
// composition, the simulated service on the session's back end, and the
// simulated agent.
class LockwellPickerWindowTest : public viewertest::SessionWindowFixture {
protected:
    // The feature goes into the session before startSession. The language table and configuration
    // come after it, and only then is the feature attached to the window and the service put on
    // the server. A fatal failure returns early, so callers must check HasFatalFailure.
    void startPickerSession(Session session = {}) {
        feature = viewer::QtAppPlatform::makeVaultFeature();
        session.credentialStores = feature;
        // The key is filled in only when the caller gave no extra info, so a test that passes its
        // own text runs without any injection key.
        if (session.login.sessionInfoExtra.empty()) session.login.sessionInfoExtra = injectionKeyInformation();
        startSession(session);
        if (HasFatalFailure()) return;
        // The English table, so that the pictures show real texts.
        viewer::VuLanguage::setStrings(farlink::test::readLanguageTable(std::filesystem::path(FARLINK_SOURCE_DIR) /
                                                                        "resources/languages/en.json"));
        // Appending the host line makes the viewer's service requests reach the fixture's server.
        noxa::Configuration::setShared(noxa::Configuration::fromText(
            configurationText() + "endpoints.lockwell_host = " + viewertest::kHost + "\n"));
        feature->setSessionWindow(window);
        controller->windowFeatures().add(feature);
        service.setContents(account());
        service.serveOn(server);
    }

    void TearDown() override {
        SessionWindowFixture::TearDown();
        // Clearing the table after the fixture's teardown stops the English texts from carrying
        // over into later tests.
        viewer::VuLanguage::setStrings({});
    }

    // Opens the password manager and signs in through its window.
    void signIn() {
        controller->handleLockwellOpenRequest();
        const auto pickerShown = [&] { return picker() && picker()->isVisible(); };
        // Either window may appear, because a sign-in stored by an earlier test skips the login
        // window.
        ASSERT_TRUE(running([&] { return (loginWindow() && loginWindow()->isVisible()) || pickerShown(); }));
        if (pickerShown()) {
            // The process's secret store kept an earlier test's sign-in,
            // which this service renews.
            ASSERT_TRUE(running([&] { return part<QTreeView>("ovSecrets")->isVisible(); }));
            return;
        }
        // A default Account has the same credentials as the service built from
        // LockwellService::Account{}, so typing them signs in.
        const LockwellService::Account given;
        typeIntoPicker(*loginPart<QLineEdit>("tfLockwellUsername"), QString::fromStdString(given.email));
        typeIntoPicker(*loginPart<QLineEdit>("tfLockwellPasswd"), QString::fromStdString(given.password));
        typeIntoPicker(*loginPart<QLineEdit>("tfLockwellPassphrase"), QString::fromStdString(given.passphrase));
        loginPart<QPushButton>("btLockwellLogin")->click();
        ASSERT_TRUE(running([&] { return picker() && picker()->isVisible(); }));
        ASSERT_TRUE(running([&] { return part<QTreeView>("ovSecrets")->isVisible(); }));
    }

    // Found by object name anywhere under the session window; both lookups return null until the
    // controller has created the window.
    QWidget* loginWindow() const { return window->findChild<QWidget*>("LockwellLoginView"); }
    QWidget* picker() const { return window->findChild<QWidget*>("LockwellCredSelectView"); }
    template <class T>
    T* loginPart(const char* name) const {
        // loginPart and part return null while their window is absent, and callers dereference
        // them directly, so they must first wait for the window to show.
        return loginWindow() ? loginWindow()->findChild<T*>(name) : nullptr;
    }
    template <class T>
    T* part(const char* name) const {
        return picker() ? picker()->findChild<T*>(name) : nullptr;
    }
    QString shown(const char* label) const { return part<QLabel>(label)->text(); }

    // The outline's rows, depth first, as "name/child/..." paths.
    QStringList rows() const {
        QStringList paths;
        const auto* items = part<QTreeView>("ovSecrets")->model();
        std::function<void(const QModelIndex&, const QString&)> walk = [&](const QModelIndex& parent,
                                                                           const QString& path) {
            for (int row = 0; row < items->rowCount(parent); ++row) {
                const QModelIndex index = items->index(row, 0, parent);
                const QString here = path.isEmpty() ? index.data().toString() : path + "/" + index.data().toString();
                paths << here;
                walk(index, here);
            }
        };
        walk({}, {});
        return paths;
    }
    // Matches the path one segment at a time from the invisible root. A segment with no match
    // returns false without changing the selection; when siblings share a name, the last one wins.
    bool select(const QString& path) {
        auto* view = part<QTreeView>("ovSecrets");
        QModelIndex at;
        for (const QString& name : path.split('/')) {
            const auto* items = view->model();
            QModelIndex next;
            for (int row = 0; row < items->rowCount(at); ++row) {
                if (items->index(row, 0, at).data().toString() == name) next = items->index(row, 0, at);
            }
            if (!next.isValid()) return false;
            at = next;
        }
        view->setCurrentIndex(at);
        return true;
    }

    // Keeps only system-command packets whose command is 20 and that carry text, decrypts each
    // with the injection key using AES, and returns the texts in the order they arrived; a text
    // that fails to load records a non-fatal failure.
    std::vector<std::string> injections() {
        std::vector<std::string> opened;
        for (const auto& packet : agent->receivedOfType(viewertest::kSystemCommandPacket)) {
            const auto command = fixtures::readSystemCommand(packet.data);
            if (!command || command->command != 20 || !command->text) continue;
            noxa::VuSecureString secure(noxa::bytesOf(kInjectionKey), noxa::VuSecureString::kCipherAES);
            EXPECT_TRUE(secure.LoadFromBase64(*command->text));
            opened.push_back(secure.GetText());
        }
        return opened;
    }

    // Creates the artefacts directory if needed; a null picture stops the test before anything is
    // saved.
    void grab(const char* name) {
        const QImage picture = picker()->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        QDir().mkpath(FARLINK_ARTEFACTS_DIR);
        EXPECT_TRUE(picture.save(QString(FARLINK_ARTEFACTS_DIR) + "/" + name));
    }

    std::shared_ptr<viewer::VaultSheetFeature> feature;
    // A default Account, matching the credentials signIn types.
    LockwellService service{kPickerServiceToken, LockwellService::Account{}};
};

// The session starts with the generated injection key, so the fill in this test travels to the
// agent as an encrypted command.
TEST_F(LockwellPickerWindowTest, SearchesCopiesRevealsAndInjectsIntoTheRemoteLogin) {
    startPickerSession();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(showing(window->sessionPage()));
    // The agent's credential provider is loaded: fills are allowed.
    agent->send(368, noxa::bytesCopyOf("<loaded/>"));
    ASSERT_TRUE(running([&] { return controller->passwordManagerActive(); }));
    signIn();
    if (HasFatalFailure()) return;

    // The expected list is depth first: the Acme branch is listed in full before Beta.
    EXPECT_EQ(rows(), (QStringList{"Secrets", "Secrets/Acme", "Secrets/Acme/Servers", "Secrets/Acme/Servers/Linux",
                                   "Secrets/Acme/Servers/Linux/db01", "Secrets/Beta", "Secrets/Beta/Router"}));
    // Fill stays disabled until a password row is selected.
    EXPECT_FALSE(part<QPushButton>("btLockwellCredListAutoFill")->isEnabled());

    // Three quick keystrokes make one search, shown fully expanded.
    auto* search = part<QLineEdit>("tfLockwellCredListSearch");
    typeIntoPicker(*search, "LIN");
    // Waiting on the count lets the typed search settle. Five rows remain (Secrets, Acme, Servers,
    // Linux, db01), and the Beta branch drops out.
    ASSERT_TRUE(running([&] { return rows().size() == 5; }));
    EXPECT_EQ(rows().last(), "Secrets/Acme/Servers/Linux/db01");
    EXPECT_TRUE(part<QTreeView>("ovSecrets")->isExpanded(part<QTreeView>("ovSecrets")->model()->index(0, 0)));

    ASSERT_TRUE(select("Secrets/Acme/Servers/Linux/db01"));
    EXPECT_TRUE(part<QWidget>("boxSecretDetailsSubPanel")->isVisible());
    EXPECT_EQ(shown("lblSecretUsernameText"), "postgres");
    // The password stays masked until the label is clicked.
    EXPECT_EQ(shown("lblSecretPasswordText"), "**********");
    EXPECT_TRUE(shown("lblSecretLastModifiedText").contains("22th 2026"));
    EXPECT_TRUE(part<QPushButton>("btLockwellCredListAutoFill")->isEnabled());

    part<QPushButton>("btLockwellCredListCopyUsername")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "postgres");
    EXPECT_TRUE(part<QLabel>("boxCopyHintPanel")->isVisible());

    // A left-button release at (2,2), sent straight to the label, reveals the password. The
    // buttons field is NoButton because no button is held after a release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(part<QLabel>("lblSecretPasswordText"), &release);
    ASSERT_TRUE(running([&] { return shown("lblSecretPasswordText") == "s3cret!"; }));
    grab("farlink-lockwell-picker.png");

    part<QPushButton>("btLockwellCredListAutoFill")->click();
    ASSERT_TRUE(running([&] { return !injections().empty(); }));
    const auto b64 = [](const std::string& text) {
        return noxa::base64Encode(noxa::bytesOf(text), noxa::Base64Padding::Dash);
    };
    // Each value is base64-encoded with Dash padding inside its tag.
    EXPECT_EQ(injections(), (std::vector<std::string>{"<username>" + b64("postgres") + "</username><passwd>" +
                                                      b64("s3cret!") + "</passwd><targetsession>-1</targetsession>"}));
    // A successful fill closes the picker.
    EXPECT_TRUE(running([&] { return !picker()->isVisible(); }));
}

TEST_F(LockwellPickerWindowTest, WithTheRemoteAccountFormOpenTheFormReceivesTheCredential) {
    Session session;
    // The first session start is answered with an authentication demand, which opens the
    // remote-account form; the second answer accepts the fill.
    session.login.sessionStartAnswers = {"AUTH_REQUIRED<AUTH_TYPE>2</AUTH_TYPE>", "OK"};
    startPickerSession(session);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(running([&] { return window->remoteAccountView() && !window->authBox()->isHidden(); }));
    signIn();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(select("Secrets/Beta/Router"));
    // Router's change time lies beyond the clock's range, so the label shows the table's "unknown"
    // text.
    EXPECT_EQ(shown("lblSecretLastModifiedText"), QString::fromStdString(viewer::VuLanguage::get("unknown")));
    // The open form allows the fill even without the agent's provider.
    ASSERT_TRUE(part<QPushButton>("btLockwellCredListAutoFill")->isEnabled());
    part<QPushButton>("btLockwellCredListAutoFill")->click();
    // The fill repeats the session start, so the credential arrives in the second recorded start
    // rather than as an agent packet.
    ASSERT_TRUE(running([&] { return login->sessionStarts().size() >= 2; }));
    EXPECT_EQ(login->sessionStarts()[1], "<START/><CRED><USER>admin</USER><PASS>r0uter</PASS></CRED>");
    EXPECT_TRUE(running([&] { return !picker()->isVisible(); }));
    EXPECT_TRUE(injections().empty());
}

TEST_F(LockwellPickerWindowTest, AFailedRequestShowsItsCodeAndAFillWithoutTheAgentsKeyStaysOpen) {
    Session session;
    // Replacing the key tag leaves the viewer without an injection key, so the fill shows an error
    // and the picker stays open.
    session.login.sessionInfoExtra = "<unused>1</unused>";
    startPickerSession(session);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(showing(window->sessionPage()));
    agent->send(368, noxa::bytesCopyOf("<loaded/>"));
    ASSERT_TRUE(running([&] { return controller->passwordManagerActive(); }));
    signIn();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(select("Secrets/Beta/Router"));
    part<QPushButton>("btLockwellCredListAutoFill")->click();
    ASSERT_TRUE(running([&] { return part<QLabel>("lblFillError")->isVisible(); }));
    EXPECT_TRUE(picker()->isVisible());
    EXPECT_TRUE(injections().empty());

    // The account menu's reload meets a failing request.
    service.overrideNext("v2/clients", fixtures::answer(404, "{}"));
    // The reload action is found by its translated text, which relies on the English table loaded
    // in startPickerSession.
    const QString reload = QString::fromStdString(viewer::VuLanguage::get("Rask_TEXT_REGISTRY_EDITOR_FORM_KEY_POPUP_MENU_REFRESH"));
    bool reloaded = false;
    for (QAction* action : picker()->findChild<QMenu*>()->actions()) {
        if (action->text() == reload) {
            action->trigger();
            reloaded = true;
        }
    }
    ASSERT_TRUE(reloaded);
    // The loading label reports the failure with the HTTP status appended in parentheses.
    ASSERT_TRUE(running([&] { return part<QLabel>("lblLoading")->isVisible() &&
                                     shown("lblLoading").endsWith(" (404)"); }));
    grab("farlink-lockwell-picker-error.png");
}

}  // namespace
