// The "Secret Vaults" sheet on a real session window (offscreen) against
// the simulated agent and the simulated vault service: the openers of the
// main menu, the list with its vaults and secrets, a failed load, and a
// closed sheet that hands back nothing.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeView>

#include <functional>
#include <optional>
#include <string>

#include "support/LanguageTables.h"
#include "support/UserInput.h"
#include "fixtures/admin/SystemCommandAgent.h"
#include "fixtures/vault/VaultBackEnd.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "viewer/adminui/PrivilegesElevationController.h"
#include "viewer/app/launch/QtAppPlatform.h"
#include "viewer/app/dialogs/NoxaRemoteAccountAuthController.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/sessionmenuui/YelmMainMenuButton.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"
#include "viewer/vault/YelmCredentialsStoreModel.h"
#include "viewer/vaultui/VaultSheetFeature.h"
#include "viewer/vaultui/YelmAddSecretViewControllers.h"
#include "viewer/vaultui/YelmShowSecretNoteViewController.h"
#include "viewer/vaultui/YelmVaultSheet.h"
#include "viewer/widgets/ButtonStates.h"
#include "viewer/widgets/ClickableImage.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/YelmPasswordView.h"

namespace {

// Where the pictures go, for people to look at.
QString artefact(const QString& name) {
    // mkpath creates the folder and any missing parents, and it does nothing when the folder
    // already exists, so every picture-saving test can call this in any order.
    QDir().mkpath(FARLINK_ARTEFACTS_DIR);
    return QString(FARLINK_ARTEFACTS_DIR) + "/" + name;
}

using viewer::YelmVaultsListViewController;

// The vault's password is 17 characters; the first test types only its first 11 ("office-vaul") to
// show that a prefix leaves the insert button disabled.
const std::string kVaultPassword = "office-vault-pass";

// Members used below but not declared here, such as window, controller, agent, server, main,
// clock, login and running, come through viewertest::SessionWindowFixture.
class VaultSheetWindowTest : public viewertest::SessionWindowFixture {
protected:
    // `live`: waits until the session shows the remote screen.
    void startVaultSession(Session session = {}, bool live = true) {
        // The feature must exist before startSession, because the session carries it in
        // session.credentialStores.
        feature = viewer::QtAppPlatform::makeVaultFeature();
        session.credentialStores = feature;
        startSession(session);
        // A fatal assertion inside startSession only ends that call, so this return stops the
        // setup; each test then checks HasFatalFailure itself before going on.
        if (HasFatalFailure()) return;
        // The vault pages live on the loopback back end too.
        noxa::Configuration::setShared(
            noxa::Configuration::fromText(configurationText() + "endpoints.legacy_vault_host = " +
                                          viewertest::kHost + "\n"));
        // The feature gets the window before it is registered with the controller's window
        // features.
        feature->setSessionWindow(window);
        controller->windowFeatures().add(feature);
        // One vault, "office", whose secrets are read with kVaultPassword. The secret type numbers
        // pick the list: the two type 1 secrets form the OS-credentials list (two rows), type 2 is
        // a note (one row in the notes list), and type 3 is used with the master-passwords list.
        vaults.addVault("office", "Office", "The front desk's computers", kVaultPassword);
        // Only this secret has a modification time; the printer secret has none, so its field
        // reads "Never".
        vaults.addSecret("office", "s-admin", 1, "Front desk admin", "<u>YWRtaW4=</u><p>c2VjcmV0</p>", "2026-03-01 10:00:00");
        vaults.addSecret("office", "s-printer", 1, "Printer account", "<u>cHJpbnQ=</u><p>cHJpbnQ=</p>");
        vaults.addSecret("office", "s-door", 2, "Door code", "<note>NDcxMQ==</note>");
        // Secrets added after this call, as several tests do, still appear once a sheet loads its
        // list later.
        vaults.serveOn(server);
        // Tests that stop at the remote-account login form pass live = false, because they never
        // reach the remote screen.
        if (live) {
            // The ASSERT ends only this helper; the caller's HasFatalFailure check stops the test.
            ASSERT_TRUE(showing(window->sessionPage()));
        }
    }

    viewer::QtYelmVaultSheet* sheetShowing() {
        // Polls until the feature holds a sheet. It gives back nullptr when none appears in time,
        // so callers ASSERT_NE on the result.
        return running([&] { return feature->sheet() != nullptr; }) ? feature->sheet() : nullptr;
    }
    // Opens the credentials from the main menu's vault button.
    viewer::QtYelmVaultSheet* openFromVaultButton() {
        // Without a vault button in the main menu there is nothing to open, so the helper gives
        // back nullptr.
        auto* button = window->mainMenu()->toolButton(viewer::YelmMainMenuViewController::kVaultCode);
        if (button == nullptr) return nullptr;
        // The agent's packet of type 368 carrying "<loaded/>" is what enables the button; clicking
        // it earlier would open nothing.
        agent->send(368, noxa::bytesCopyOf("<loaded/>"));
        if (!running([&] { return button->isEnabled(); })) return nullptr;
        button->click();
        return sheetShowing();
    }
    // The tree once it shows the vaults (root row, its vaults).
    bool listed(viewer::QtYelmVaultSheet* sheet, int vaultsShown) {
        // A loaded tree has a single root row whose children are the vaults. It also has to be
        // enabled, so rows alone do not count; a failed load keeps zero children and never passes.
        return running([&] {
            const auto* model = sheet->list()->treeModel();
            return model->rowCount() == 1 && model->item(0)->rowCount() == vaultsShown &&
                   sheet->list()->vaultsTreeView()->isEnabled();
        });
    }
    void close(viewer::QtYelmVaultSheet* sheet) {
        // Leaves through the list's cancel button and then waits until the feature has released
        // the sheet, so the next opener starts from no sheet.
        sheet->list()->cancelButton()->click();
        ASSERT_TRUE(running([&] { return feature->sheet() == nullptr; }));
    }

    // Null until startVaultSession builds it.
    std::shared_ptr<viewer::VaultSheetFeature> feature;
    // Built with the same user name and login key that the hand-made VaultRequests below pass.
    fixtures::VaultBackEnd vaults{"tech", "login-key"};
};

TEST_F(VaultSheetWindowTest, TheVaultButtonOpensTheCredentialsAndShowsASelectedSecret) {
    startVaultSession();
    if (HasFatalFailure()) return;
    // The same steps as openFromVaultButton, but each one is asserted so a failure names the step
    // that broke.
    auto* button = window->mainMenu()->toolButton(viewer::YelmMainMenuViewController::kVaultCode);
    ASSERT_NE(button, nullptr);
    // The agent's provider makes the button usable.
    agent->send(368, noxa::bytesCopyOf("<loaded/>"));
    ASSERT_TRUE(running([&] { return button->isEnabled(); }));
    button->click();

    auto* sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    // The sheet is window-modal over the session window and parented to it.
    EXPECT_EQ(sheet->window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->window()->parentWidget(), window);
    ASSERT_TRUE(listed(sheet, 1));
    auto* list = sheet->list();
    const QStandardItem* office = list->treeModel()->item(0)->child(0);
    // The office vault shows its two type 1 secrets here; the type 2 note belongs to the notes
    // list.
    ASSERT_EQ(office->rowCount(), 2);  // the OS credentials only
    EXPECT_EQ(office->text().toStdString(), "Office");
    // With no language table loaded, the button title comes back as its raw key; the English test
    // loads en.json first.
    EXPECT_EQ(list->injectButton()->titleForState(viewer::kButtonStateNormal).toStdString(), "secret-vault.button.title.insert");
    EXPECT_EQ(list->treeModel()->item(0)->text().toStdString(), "Vaults");

    // Child 1 is the printer secret. It has no modification time and has never been used, hence
    // "Never" and "-".
    list->vaultsTreeView()->setCurrentIndex(office->child(1)->index());
    EXPECT_EQ(list->secretNameTextField()->text().toStdString(), "Printer account");
    EXPECT_EQ(list->lastModifiedTextField()->text().toStdString(), "Never");
    EXPECT_EQ(list->lastUsedTextField()->text().toStdString(), "-");
    list->vaultsTreeView()->setCurrentIndex(office->child(0)->index());
    EXPECT_EQ(list->secretNameTextField()->text().toStdString(), "Front desk admin");
    // The admin secret's last-used text ends with the user the back end records.
    EXPECT_TRUE(list->lastUsedTextField()->text().endsWith(" by tech@example.com"));
    EXPECT_NE(list->lastModifiedTextField()->text().toStdString(), "Never");
    EXPECT_TRUE(list->vaultDescriptionTextView()->toPlainText().contains("front desk"));
    QLineEdit* password = list->vaultPasswordView()->secureTextField();
    // An 11-character prefix keeps the insert button disabled, and the whole 17 characters enable
    // it.
    farlink::test::clickAndRetype(*password, QString::fromStdString(kVaultPassword.substr(0, 11)));
    EXPECT_FALSE(list->injectButton()->isEnabled());
    farlink::test::clickAndRetype(*password, QString::fromStdString(kVaultPassword));
    EXPECT_TRUE(list->injectButton()->isEnabled());
    // 300 typed characters are cut to the field's 256.
    farlink::test::clickAndRetype(*password, QString(300, 'x'));
    EXPECT_EQ(password->text().size(), 256);
    // The right password is typed again so the picture shows the sheet ready to insert.
    farlink::test::clickAndRetype(*password, QString::fromStdString(kVaultPassword));

    sheet->window()->resize(760, 460);
    // grab renders the offscreen window; a null image means nothing was drawn, so the test stops
    // there.
    const QImage picture = sheet->window()->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const QString path = artefact("vault-sheet.png");
    // Only EXPECT, because a picture that cannot be saved does not decide the behaviour under
    // test.
    EXPECT_TRUE(picture.save(path));

    // The password check on the next line reads `list` after the sheet is gone.
    close(sheet);
    // The sheet's end wiped the typed password.
    EXPECT_TRUE(!list || list->vaultPasswordView()->secureTextField()->text().isEmpty());
}

TEST_F(VaultSheetWindowTest, InEnglishAsATechnicianSeesIt) {
    startVaultSession();
    if (HasFatalFailure()) return;
    // Loaded after the session starts but before the sheet opens, so the sheet is built with
    // English strings.
    viewer::VuLanguage::setStrings(farlink::test::readLanguageTable(viewer::VuLanguage::languagesFolder() / "en.json"));
    auto* sheet = openFromVaultButton();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(listed(sheet, 1));
    auto* list = sheet->list();
    // root row → office vault → its first secret.
    list->vaultsTreeView()->setCurrentIndex(list->treeModel()->item(0)->child(0)->child(0)->index());
    farlink::test::clickAndType(*list->vaultPasswordView()->secureTextField(), QString::fromStdString(kVaultPassword));
    EXPECT_TRUE(list->injectButton()->isEnabled());
    // The keep-password choice reads as the check box it is.
    QCheckBox box(list->cachePasswordButton()->text());
    box.setFont(list->cachePasswordButton()->font());
    const QSize drawn = list->cachePasswordButton()->sizeHint();
    EXPECT_NEAR(drawn.width(), box.sizeHint().width(), 2);
    EXPECT_NEAR(drawn.height(), box.sizeHint().height(), 2);
    sheet->window()->resize(760, 460);
    EXPECT_TRUE(sheet->window()->grab().save(artefact("vault-sheet-english.png")));
    close(sheet);
}

TEST_F(VaultSheetWindowTest, MenuActionThirtySevenOpensTheNotesAndAFailedLoadIsMarked) {
    startVaultSession();
    if (HasFatalFailure()) return;
    // Main-menu action 37 goes through the menu host, just as a click in the menu would.
    controller->mainMenuHost()->mainMenuViewControllerDidSelectAction(37);
    auto* sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(listed(sheet, 1));
    // Only the type 2 secret is listed in the notes list.
    EXPECT_EQ(sheet->list()->treeModel()->item(0)->child(0)->rowCount(), 1);  // the note
    EXPECT_EQ(sheet->container()->titleTextField()->text().toStdString(), "secret-vault.list.view.title");
    // In the notes list the action button reads "view", where the credentials list reads "insert".
    EXPECT_EQ(sheet->list()->injectButton()->titleForState(viewer::kButtonStateNormal).toStdString(), "secret-vault.button.title.view");
    close(sheet);

    // The return code "0" makes the back end's list load fail for the next opening.
    vaults.setRetcode("0");
    controller->openSecretNotes();
    sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    // listed() would never pass here, since a failed load keeps the placeholder root with no
    // vaults, so the wait is on the list's error mark.
    ASSERT_TRUE(running([&] { return sheet->list()->errorShown(); }));
    EXPECT_EQ(sheet->list()->treeModel()->item(0)->text().toStdString(), "Loading Vaults...");
    EXPECT_EQ(sheet->list()->treeModel()->item(0)->rowCount(), 0);
    close(sheet);
}

TEST_F(VaultSheetWindowTest, ASheetClosedWithoutAChoiceHandsBackNothing) {
    startVaultSession();
    if (HasFatalFailure()) return;
    // The optional tells "never called" apart from a false result; the second half of the test
    // needs that difference.
    std::optional<viewer::YelmCoordinatorResult> result;
    viewer::VaultRequest request;
    request.screen = viewer::VaultScreen::OperatingSystemCredentials;
    request.injecting = false;
    request.requestID = "77";
    request.username = "tech";
    request.loginKey = "login-key";
    // The completion runs once the sheet ends, and it stores what the feature hands back.
    feature->openVault(request, [&](const viewer::YelmCoordinatorResult& given) { result = given; });
    auto* sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(listed(sheet, 1));
    // Closing the sheet's window is the list's cancel.
    sheet->window()->reject();
    ASSERT_TRUE(running([&] { return result.has_value(); }));
    // A cancel hands back a result that tests false.
    EXPECT_FALSE(*result);
    // The root coordinator keeps no child coordinator after the sheet ends.
    EXPECT_EQ(feature->credentialsRootCoordinator()->childCoordinators().size(), 0u);

    // Without a login key the vault pages cannot be read: no sheet opens.
    request.loginKey.clear();
    result.reset();
    feature->openVault(request, [&](const viewer::YelmCoordinatorResult& given) { result = given; });
    // One drain lets any queued opening run before the check, so "no sheet" is not just "not yet".
    main->drain();
    EXPECT_EQ(feature->sheet(), nullptr);
    // Still empty rather than false: with no sheet there is no completion either.
    EXPECT_FALSE(result.has_value());
}

TEST_F(VaultSheetWindowTest, ClosingTheSheetOfTheRemoteAccountFormSendsNoLogin) {
    Session session;
    // The first session start is answered with AUTH_REQUIRED of type 2 and the second with OK, so
    // the window waits in the remote-account form.
    session.login.sessionStartAnswers = {"AUTH_REQUIRED<AUTH_TYPE>2</AUTH_TYPE>", "OK"};
    startVaultSession(session, false);
    if (HasFatalFailure()) return;
    // The form and its box must both be up before its vault button is clicked.
    ASSERT_TRUE(running([&] { return window->remoteAccountView() && !window->authBox()->isHidden(); }));
    auto* form = window->remoteAccountView();
    form->passwordManagerButton()->click();
    auto* sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->container()->titleTextField()->text().toStdString(), "secret-vault.list.oscredentials.title");
    ASSERT_TRUE(listed(sheet, 1));
    close(sheet);
    // No empty login went out: the form still waits for the technician.
    for (int step = 0; step < 50; ++step) {
        main->drain();
        clock->advance(std::chrono::milliseconds(10));
    }
    // Only the first session start, the one that drew AUTH_REQUIRED, was sent.
    EXPECT_EQ(login->sessionStarts().size(), 1u);
    EXPECT_FALSE(window->authBox()->isHidden());
}

TEST_F(VaultSheetWindowTest, WithoutTheLoginKeyTheVaultOpenersSayWhyAndOpenNothing) {
    Session session;
    // With no login key the vault pages cannot be read, so both openers must stop at an alert.
    session.loginKey.clear();
    session.login.sessionStartAnswers = {"AUTH_REQUIRED<AUTH_TYPE>2</AUTH_TYPE>", "OK"};
    startVaultSession(session, false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(running([&] { return window->remoteAccountView() && !window->authBox()->isHidden(); }));
    // The alert's informative text must be exactly this constant of the credentials store model.
    const std::string reason(viewer::YelmCredentialsStoreModel::kNoSessionAccount);
    // The remote-account form's vault button, then the notes of the menu.
    const std::function<void()> openers[] = {[&] { window->remoteAccountView()->passwordManagerButton()->click(); },
                                             [&] { controller->openSecretNotes(); }};
    for (const auto& open : openers) {
        open();
        // Each opener gets its own alert. The previous one is answered and gone before the next
        // opener runs, so the text always comes from the opener just used.
        ASSERT_TRUE(running([&] { return window->openAlert() != nullptr; }));
        EXPECT_EQ(window->openAlert()->informativeText().toStdString(), reason);
        EXPECT_EQ(feature->sheet(), nullptr);
        answerAlert("ok");
        ASSERT_TRUE(running([&] { return window->openAlert() == nullptr; }));
    }
    // Neither opener ever asked the back end for the list page.
    EXPECT_EQ(vaults.pageCount(fixtures::VaultBackEnd::kListPage), 0u);
}

// The key the agent announces for sealing injected credentials; injections() opens the sealed
// texts with it.
const std::string kInjectionKey = "agent-injection-key";

// The agent's key in its session information.
std::string injectionKeyInformation() {
    // 19 key bytes leave 1 over a multiple of 3, so the encoding ends with two padding characters,
    // written in the Dash form. Tests that leave sessionInfoExtra unset give the agent no key.
    return "<credential_injection_key>" + noxa::base64Encode(noxa::bytesOf(kInjectionKey), noxa::Base64Padding::Dash) +
           "</credential_injection_key>";
}

// Adds the insert helpers to the vault session; the add tests build on it too.
class VaultInsertWindowTest : public VaultSheetWindowTest {
protected:
    // Selects the sample credential, types the vault password and presses
    // the action button.
    void insertSample(viewer::QtYelmVaultSheet* sheet) {
        ASSERT_TRUE(listed(sheet, 1));
        auto* list = sheet->list();
        const QStandardItem* office = list->treeModel()->item(0)->child(0);
        const QStandardItem* row = nullptr;
        // Looks for the row by name, since added secrets are not at a fixed position; the last
        // match wins.
        for (int at = 0; at < office->rowCount(); ++at) {
            if (office->child(at)->text() == "Remote login") row = office->child(at);
        }
        ASSERT_NE(row, nullptr);
        list->vaultsTreeView()->setCurrentIndex(row->index());
        farlink::test::clickAndRetype(*list->vaultPasswordView()->secureTextField(), QString::fromStdString(kVaultPassword));
        // The ASSERTs end only this helper; callers check HasFatalFailure after it.
        ASSERT_TRUE(list->injectButton()->isEnabled());
        list->injectButton()->click();
    }
    // The opened inner texts of the injection commands the agent received.
    std::vector<std::string> injections() {
        std::vector<std::string> opened;
        // Packets of type 8 whose parsed system command is 20 and carries text; anything else is
        // skipped.
        for (const auto& packet : agent->receivedOfType(8)) {
            const auto command = fixtures::readSystemCommand(packet.data);
            if (!command || command->command != 20 || !command->text) continue;
            // Every injection command must carry flag 0.
            EXPECT_EQ(command->flag, 0);
            // Each text is base64 of a sealing with the agent's key under AES. A text that fails
            // to load fails the test, and its GetText result is still added.
            noxa::VuSecureString secure(noxa::bytesOf(kInjectionKey), noxa::VuSecureString::kCipherAES);
            EXPECT_TRUE(secure.LoadFromBase64(*command->text));
            opened.push_back(secure.GetText());
        }
        return opened;
    }
};

TEST_F(VaultInsertWindowTest, TheInsertedCredentialReachesTheAgentSealedUnderItsKeyAndTheSheetCloses) {
    Session session;
    session.login.sessionInfoExtra = injectionKeyInformation();
    startVaultSession(session);
    if (HasFatalFailure()) return;
    // "admin" and "secret=" as the vault stores them.
    vaults.addSecret("office", "s-login", 1, "Remote login", "<username>YWRtaW4=</username><passwd>c2VjcmV0PQ==</passwd>");
    auto* sheet = openFromVaultButton();
    ASSERT_NE(sheet, nullptr);
    insertSample(sheet);
    if (HasFatalFailure()) return;
    // Called inside the wait, injections() decodes every received packet again on each poll.
    ASSERT_TRUE(running([&] { return !injections().empty(); }));
    // The vault's texts in the products' base64 form, base64 once more.
    const std::string username = noxa::base64Encode(noxa::bytesOf("YWRtaW4-"), noxa::Base64Padding::Dash);
    const std::string password = noxa::base64Encode(noxa::bytesOf("c2VjcmV0PQ--"), noxa::Base64Padding::Dash);
    // Exactly one injection: user name, password and a target session of -1.
    EXPECT_EQ(injections(), (std::vector<std::string>{"<username>" + username + "</username><passwd>" + password +
                                                      "</passwd><targetsession>-1</targetsession>"}));
    // A successful insert closes the sheet.
    EXPECT_TRUE(running([&] { return feature->sheet() == nullptr; }));
}

TEST_F(VaultInsertWindowTest, WithoutTheAgentsKeyTheListShowsTheFailureAndNothingIsSent) {
    // No sessionInfoExtra, so the agent has announced no injection key.
    startVaultSession();
    if (HasFatalFailure()) return;
    vaults.addSecret("office", "s-login", 1, "Remote login", "<username>YWRtaW4=</username><passwd>c2VjcmV0</passwd>");
    auto* sheet = openFromVaultButton();
    ASSERT_NE(sheet, nullptr);
    insertSample(sheet);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(running([&] { return sheet->list()->errorShown(); }));
    // 20 steps give 200 ms of simulated time for any late packet before checking that none was
    // sent.
    for (int step = 0; step < 20; ++step) {
        main->drain();
        clock->advance(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(injections().empty());
    // After the failure the sheet stays open, showing its mark.
    EXPECT_NE(feature->sheet(), nullptr);

    sheet->window()->resize(760, 460);
    const QImage picture = sheet->window()->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(artefact("vault-insert-failed.png")));
    close(sheet);
}

TEST_F(VaultInsertWindowTest, TheRemoteAccountFormGetsTheDecodedUserNameAndPassword) {
    Session session;
    session.login.sessionStartAnswers = {"AUTH_REQUIRED<AUTH_TYPE>2</AUTH_TYPE>", "OK"};
    // The agent has a key here, yet the form takes the credential and nothing is injected.
    session.login.sessionInfoExtra = injectionKeyInformation();
    startVaultSession(session, false);
    if (HasFatalFailure()) return;
    vaults.addSecret("office", "s-login", 1, "Remote login", "<username>YWRtaW4=</username><passwd>c2VjcmV0</passwd>");
    ASSERT_TRUE(running([&] { return window->remoteAccountView() && !window->authBox()->isHidden(); }));
    window->remoteAccountView()->passwordManagerButton()->click();
    auto* sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    insertSample(sheet);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(running([&] { return login->sessionStarts().size() >= 2; }));
    // The second session start carries the vault's user name and password as decoded plain text in
    // the CRED element.
    EXPECT_EQ(login->sessionStarts()[1], "<START/><CRED><USER>admin</USER><PASS>secret</PASS></CRED>");
    EXPECT_TRUE(running([&] { return feature->sheet() == nullptr; }));
    EXPECT_TRUE(injections().empty());
}

TEST_F(VaultInsertWindowTest, TheOpenAdministratorRightsFormIsFilledInsteadOfTheAgent) {
    Session session;
    session.login.sessionInfoExtra = injectionKeyInformation();
    startVaultSession(session);
    if (HasFatalFailure()) return;
    vaults.addSecret("office", "s-login", 1, "Remote login", "<username>YWRtaW4=</username><passwd>c2VjcmV0</passwd>");
    // The rights feature is added with a translator that gives back each key unchanged.
    controller->windowFeatures().add(
        std::make_shared<viewer::PrivilegesElevationFeature>([](const std::string& key) { return key; }));
    controller->handleRequestAdminPrivilegesRequest();
    // The controller hands back a generic pointer; the cast reaches the form's fields and buttons,
    // and a failed cast gives null.
    auto form = std::dynamic_pointer_cast<viewer::PrivilegesElevationController>(
        controller->privilegesElevationController());
    ASSERT_NE(form, nullptr);
    // The technician-credentials choice comes before the form's vaults button is clicked.
    form->techProvideCredentialsClick();
    form->vaultsButton->click();
    auto* sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    insertSample(sheet);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(running([&] { return feature->sheet() == nullptr; }));
    // The open form gets the decoded user name and password instead of the agent getting an
    // injection.
    EXPECT_EQ(form->usernameTextView->text().toStdString(), "admin");
    EXPECT_EQ(form->passwordTextView->text().toStdString(), "secret");
    for (int step = 0; step < 20; ++step) {
        main->drain();
        clock->advance(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(injections().empty());
    // Cancelled so the form does not stay open at the end of the test.
    form->cancelBtnClick();
}

}  // namespace

namespace {

// The widgets of the class under `root` (the forms have no meta-object of
// their own, so the search goes by the C++ type).
// The widget was deleted or hidden with its sheet.
template <class T>
bool gone(const QPointer<T>& widget) {
    // A null QPointer means the widget was deleted; a live one must also be hidden to count as
    // gone.
    return widget.isNull() || !widget->isVisible();
}

template <class T>
QList<T*> widgetsOf(QWidget* root) {
    QList<T*> found;
    // findChildren searches every depth, so widgets in nested sheets are found too.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (auto* typed = dynamic_cast<T*>(widget)) found.push_back(typed);
    }
    return found;
}

class VaultNoteWindowTest : public VaultSheetWindowTest {
protected:
    // The open note sheet's view, once shown.
    viewer::YelmShowSecretNoteViewController* noteShowing(viewer::QtYelmVaultSheet* sheet) {
        // Reset on each poll so that a view hidden meanwhile does not count; the last visible one
        // wins, and nullptr comes back if none shows in time.
        viewer::YelmShowSecretNoteViewController* found = nullptr;
        running([&] {
            found = nullptr;
            for (auto* view : widgetsOf<viewer::YelmShowSecretNoteViewController>(sheet->window())) {
                if (view->isVisible()) found = view;
            }
            return found != nullptr;
        });
        return found;
    }
    // Like insertSample, but with a chosen row name and password. The button is enabled even for a
    // wrong password, so the outcome shows only after the click.
    void view(viewer::QtYelmVaultSheet* sheet, const QString& noteName, const std::string& password) {
        auto* list = sheet->list();
        const QStandardItem* office = list->treeModel()->item(0)->child(0);
        const QStandardItem* row = nullptr;
        for (int at = 0; at < office->rowCount(); ++at) {
            if (office->child(at)->text() == noteName) row = office->child(at);
        }
        ASSERT_NE(row, nullptr);
        list->vaultsTreeView()->setCurrentIndex(row->index());
        farlink::test::clickAndRetype(*list->vaultPasswordView()->secureTextField(), QString::fromStdString(password));
        ASSERT_TRUE(list->injectButton()->isEnabled());
        list->injectButton()->click();
    }
};

TEST_F(VaultNoteWindowTest, ANoteOpensInItsSheetAndClosingItLeavesTheListAsItWas) {
    startVaultSession();
    if (HasFatalFailure()) return;
    // "Grüße ✓" as the vault keeps it: base64 of its UTF-8 bytes.
    vaults.addSecret("office", "s-greet", 2, "Greeting",
                     "<note>" + noxa::base64Encode(noxa::bytesOf("Grüße ✓\nzweite Zeile"), noxa::Base64Padding::Equals) + "</note>");
    controller->openSecretNotes();
    auto* sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(listed(sheet, 1));

    // A wrong vault password shows no note, only the list's mark.
    view(sheet, "Door code", "wrong password 1");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(running([&] { return sheet->list()->errorShown(); }));
    // Ten drains let a late note sheet appear before the test checks that none was created at all.
    for (int step = 0; step < 10; ++step) main->drain();
    EXPECT_TRUE(widgetsOf<viewer::YelmShowSecretNoteViewController>(sheet->window()).isEmpty());

    view(sheet, "Door code", kVaultPassword);
    if (HasFatalFailure()) return;
    auto* note = noteShowing(sheet);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->noteTextView()->toPlainText().toStdString(), "4711");
    EXPECT_TRUE(note->noteTextView()->isReadOnly());
    EXPECT_EQ(note->window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(note->window()->parentWidget(), sheet->window());
    // A persistent index keeps pointing at the same row if the model changes, so the selection can
    // be compared after the note closes.
    const QPersistentModelIndex selected = sheet->list()->vaultsTreeView()->currentIndex();
    // A QPointer turns null if the text view is deleted with its sheet, so the checks after
    // closing stay valid.
    const QPointer<QPlainTextEdit> text = note->noteTextView();
    note->cancelButton()->click();
    ASSERT_TRUE(running([&] { return gone(text); }));
    // The closed sheet keeps no text.
    EXPECT_TRUE(text.isNull() || text->toPlainText().isEmpty());
    // The list stays open with the same selection.
    EXPECT_NE(feature->sheet(), nullptr);
    // Closing the note leaves the list's selection unchanged.
    EXPECT_EQ(QModelIndex(selected), sheet->list()->vaultsTreeView()->currentIndex());

    // A second note opens, whole, outside ASCII too.
    view(sheet, "Greeting", kVaultPassword);
    if (HasFatalFailure()) return;
    note = noteShowing(sheet);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->noteTextView()->toPlainText(), QString::fromUtf8("Grüße ✓\nzweite Zeile"));
    note->window()->resize(480, 340);
    const QImage picture = note->window()->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(artefact("vault-note.png")));
    // Closing the note sheet by its window is its close button.
    const QPointer<viewer::YelmShowSecretNoteViewController> second = note;
    // Closing the note's window behaves like its close button: the view goes and the list sheet
    // stays.
    note->window()->close();
    ASSERT_TRUE(running([&] { return gone(second); }));
    EXPECT_NE(feature->sheet(), nullptr);
    close(sheet);
}

}  // namespace

namespace {

// Derives from the insert fixture so that a new credential can be inserted and its injection read.
class VaultAddWindowTest : public VaultInsertWindowTest {
protected:
    // Selects the vault row and presses the list's add button; the form
    // once its sheet shows.
    template <class Form>
    Form* openForm(viewer::QtYelmVaultSheet* sheet) {
        auto* list = sheet->list();
        // The vault row must be selected; with the add button disabled the helper gives back
        // nullptr.
        list->vaultsTreeView()->setCurrentIndex(list->treeModel()->item(0)->child(0)->index());
        if (!list->addButton()->isEnabled()) return nullptr;
        list->addButton()->click();
        Form* found = nullptr;
        running([&] {
            found = nullptr;
            // Polls for a visible form of the requested type; nullptr comes back if none shows in
            // time.
            for (auto* form : widgetsOf<Form>(sheet->window())) {
                if (form->isVisible()) found = form;
            }
            return found != nullptr;
        });
        return found;
    }
    void save(viewer::QtYelmVaultSheet* sheet, const QString& picture) {
        // Saves a picture of each visible edit form, set 440 pixels wide at its preferred height.
        for (auto* form : widgetsOf<viewer::YelmSecretEditViewController>(sheet->window())) {
            if (!form->isVisible()) continue;
            form->window()->resize(440, form->window()->sizeHint().height());
            const QImage image = form->window()->grab().toImage();
            ASSERT_FALSE(image.isNull());
            EXPECT_TRUE(image.save(artefact(picture)));
        }
    }
    int rowsNamed(viewer::QtYelmVaultSheet* sheet, const QString& name) {
        const QStandardItem* office = sheet->list()->treeModel()->item(0)->child(0);
        int rows = 0;
        // The null check covers a tree that has no vault row yet, for example while it reloads.
        for (int at = 0; office != nullptr && at < office->rowCount(); ++at) {
            if (office->child(at)->text() == name) ++rows;
        }
        return rows;
    }
};

TEST_F(VaultAddWindowTest, AnAddedCredentialAppearsAfterTheReloadAndInjects) {
    Session session;
    session.login.sessionInfoExtra = injectionKeyInformation();
    startVaultSession(session);
    if (HasFatalFailure()) return;
    auto* sheet = openFromVaultButton();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(listed(sheet, 1));
    auto* form = openForm<viewer::YelmAddSecretCredentialsViewController>(sheet);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(form->window()->parentWidget(), sheet->window());
    // An empty form cannot be saved.
    EXPECT_FALSE(form->doneButton()->isEnabled());

    // 300 typed characters are cut to 256, as in the vault password field.
    farlink::test::clickAndRetype(*form->secretNameTextField(), QString(300, 'n'));
    EXPECT_EQ(form->secretNameTextField()->text().size(), 256);
    farlink::test::clickAndRetype(*form->secretNameTextField(), "Remote login");
    farlink::test::clickAndRetype(*form->usernameTextField(), "admin");
    farlink::test::clickAndRetype(*form->passwordTextField(), "a");
    farlink::test::clickAndRetype(*form->passwordConfirmTextField(), "b");
    QLineEdit* vaultPassword = form->vaultPasswordView()->secureTextField();
    farlink::test::clickAndRetype(*vaultPassword, "wrong vault password");
    // The two password fields differ, so Done stays disabled even with a vault password typed.
    EXPECT_FALSE(form->doneButton()->isEnabled());  // "a" and "b" differ
    farlink::test::clickAndRetype(*form->passwordTextField(), "secret=");
    farlink::test::clickAndRetype(*form->passwordConfirmTextField(), "secret=");
    ASSERT_TRUE(form->doneButton()->isEnabled());
    save(sheet, "vault-add-credentials.png");

    // A wrong vault password marks the field and keeps the form.
    form->doneButton()->click();
    ASSERT_TRUE(running([&] { return form->errorShown(); }));
    EXPECT_TRUE(form->isVisible());
    // The wrong vault password was rejected before the save page was ever requested.
    EXPECT_EQ(vaults.pageCount(fixtures::VaultBackEnd::kSavePage), 0u);
    save(sheet, "vault-add-credentials-wrong.png");

    const QPointer<viewer::YelmAddSecretCredentialsViewController> shown = form;
    farlink::test::clickAndRetype(*vaultPassword, QString::fromStdString(kVaultPassword));
    form->doneButton()->click();
    // With the right vault password the form closes after exactly one save page.
    ASSERT_TRUE(running([&] { return gone(shown); }));
    EXPECT_EQ(vaults.pageCount(fixtures::VaultBackEnd::kSavePage), 1u);
    // The list reloads with the new credential, which then injects.
    ASSERT_TRUE(running([&] { return rowsNamed(sheet, "Remote login") == 1 && sheet->list()->vaultsTreeView()->isEnabled(); }));
    insertSample(sheet);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(running([&] { return !injections().empty(); }));
    // The password typed into the form ends up in the same encoded form as the stored sample in
    // the insert test, so the expected text is the same.
    const std::string username = noxa::base64Encode(noxa::bytesOf("YWRtaW4-"), noxa::Base64Padding::Dash);
    const std::string password = noxa::base64Encode(noxa::bytesOf("c2VjcmV0PQ--"), noxa::Base64Padding::Dash);
    EXPECT_EQ(injections(), (std::vector<std::string>{"<username>" + username + "</username><passwd>" + password +
                                                      "</passwd><targetsession>-1</targetsession>"}));
}

TEST_F(VaultAddWindowTest, AMasterPasswordAndANoteAddedAppearInTheirListsAndCancelAddsNothing) {
    startVaultSession();
    if (HasFatalFailure()) return;
    // A type 3 secret, so the master-passwords list has an entry before one is added.
    vaults.addSecret("office", "s-master", 3, "Old master", "<masterpasswd>b2xk</masterpasswd>");
    viewer::VaultRequest request;
    request.screen = viewer::VaultScreen::OperatingSystemCredentials;
    // Asks for the master-passwords list instead of the default one.
    request.list = viewer::VaultList::MasterPasswords;
    request.injecting = false;
    request.requestID = "77";
    request.username = "tech";
    request.loginKey = "login-key";
    // The result is not checked in this test.
    feature->openVault(request, [](const viewer::YelmCoordinatorResult&) {});
    auto* sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(listed(sheet, 1));
    auto* master = openForm<viewer::YelmAddMasterPasswordViewController>(sheet);
    ASSERT_NE(master, nullptr);
    farlink::test::clickAndRetype(*master->secretNameTextField(), "Agent master");
    farlink::test::clickAndRetype(*master->passwordTextField(), "Devpeer-Master-2");
    // Name and password alone are not enough; the vault password is also needed.
    EXPECT_FALSE(master->doneButton()->isEnabled());  // no vault password yet
    farlink::test::clickAndRetype(*master->vaultPasswordView()->secureTextField(), QString::fromStdString(kVaultPassword));
    ASSERT_TRUE(master->doneButton()->isEnabled());
    save(sheet, "vault-add-master.png");
    const QPointer<viewer::YelmAddMasterPasswordViewController> masterShown = master;
    master->doneButton()->click();
    ASSERT_TRUE(running([&] { return gone(masterShown); }));
    // The new master password appears after the list reloads.
    ASSERT_TRUE(running([&] { return rowsNamed(sheet, "Agent master") == 1; }));
    close(sheet);

    // A note typed with more than 2048 characters keeps 2048; cancel adds
    // nothing, save adds it.
    controller->openSecretNotes();
    sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(listed(sheet, 1));
    auto* note = openForm<viewer::YelmAddSecretNoteViewController>(sheet);
    ASSERT_NE(note, nullptr);
    // 2049 characters typed keep 2048.
    farlink::test::clickAndRetype(*note->noteTextView(), QString(2049, 'z'));
    EXPECT_EQ(note->noteTextView()->toPlainText().size(), 2048);
    QPointer<viewer::YelmAddSecretNoteViewController> noteShown = note;
    note->cancelButton()->click();
    ASSERT_TRUE(running([&] { return gone(noteShown); }));
    // Cancel requested no save page; the single one counted is the master password's.
    EXPECT_EQ(vaults.pageCount(fixtures::VaultBackEnd::kSavePage), 1u);

    note = openForm<viewer::YelmAddSecretNoteViewController>(sheet);
    ASSERT_NE(note, nullptr);
    // A form opened again starts empty; the cancelled text is not kept.
    EXPECT_TRUE(note->noteTextView()->toPlainText().isEmpty());
    farlink::test::clickAndRetype(*note->secretNameTextField(), "Greeting");
    farlink::test::clickAndRetype(*note->noteTextView(), QString::fromUtf8("Grüße ✓"));
    farlink::test::clickAndRetype(*note->vaultPasswordView()->secureTextField(), QString::fromStdString(kVaultPassword));
    EXPECT_EQ(note->doneButton()->titleForState(viewer::kButtonStateNormal).toStdString(), "secret-vault.button.title.save");
    save(sheet, "vault-add-note.png");
    noteShown = note;
    note->doneButton()->click();
    ASSERT_TRUE(running([&] { return gone(noteShown); }));
    // The saved note appears once in the reloaded notes list.
    ASSERT_TRUE(running([&] { return rowsNamed(sheet, "Greeting") == 1; }));
    close(sheet);
}

}  // namespace
