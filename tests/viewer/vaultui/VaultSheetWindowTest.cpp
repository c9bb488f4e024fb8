// The "Secret Vaults" sheet on a real session window (offscreen) against
// the simulated agent and the simulated vault service: the openers of the
// main menu, the list with its vaults and secrets, a failed load, and a
// closed sheet that hands back nothing.

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTreeView>

#include <optional>
#include <string>

#include "fixtures/vault/VaultBackEnd.h"
#include "viewer/app/launch/QtAppPlatform.h"
#include "viewer/app/dialogs/NoxaRemoteAccountAuthController.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/sessionmenuui/YelmMainMenuButton.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"
#include "viewer/vaultui/VaultSheetFeature.h"
#include "viewer/vaultui/YelmVaultSheet.h"
#include "viewer/widgets/ButtonStates.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/YelmPasswordView.h"

namespace {

using viewer::YelmVaultsListViewController;

const std::string kVaultPassword = "office-vault-pass";

class VaultSheetWindowTest : public viewertest::SessionWindowFixture {
protected:
    // `live`: waits until the session shows the remote screen.
    void startVaultSession(Session session = {}, bool live = true) {
        feature = viewer::QtAppPlatform::makeVaultFeature();
        session.credentialStores = feature;
        startSession(session);
        if (HasFatalFailure()) return;
        // The vault pages live on the loopback back end too.
        noxa::Configuration::setShared(
            noxa::Configuration::fromText(configurationText() + "endpoints.legacy_vault_host = " +
                                          viewertest::kHost + "\n"));
        feature->setSessionWindow(window);
        controller->windowFeatures().add(feature);
        vaults.addVault("office", "Office", "The front desk's computers", kVaultPassword);
        vaults.addSecret("office", "s-admin", 1, "Front desk admin", "<u>YWRtaW4=</u><p>c2VjcmV0</p>", "2026-03-01 10:00:00");
        vaults.addSecret("office", "s-printer", 1, "Printer account", "<u>cHJpbnQ=</u><p>cHJpbnQ=</p>");
        vaults.addSecret("office", "s-door", 2, "Door code", "<note>NDcxMQ==</note>");
        vaults.serveOn(server);
        if (live) {
            ASSERT_TRUE(showing(window->sessionPage()));
        }
    }

    viewer::QtYelmVaultSheet* sheetShowing() {
        return running([&] { return feature->sheet() != nullptr; }) ? feature->sheet() : nullptr;
    }
    // The tree once it shows the vaults (root row, its vaults).
    bool listed(viewer::QtYelmVaultSheet* sheet, int vaultsShown) {
        return running([&] {
            const auto* model = sheet->list()->treeModel();
            return model->rowCount() == 1 && model->item(0)->rowCount() == vaultsShown &&
                   sheet->list()->vaultsTreeView()->isEnabled();
        });
    }
    void close(viewer::QtYelmVaultSheet* sheet) {
        sheet->list()->cancelButton()->click();
        ASSERT_TRUE(running([&] { return feature->sheet() == nullptr; }));
    }

    std::shared_ptr<viewer::VaultSheetFeature> feature;
    fixtures::VaultBackEnd vaults{"tech", "login-key"};
};

TEST_F(VaultSheetWindowTest, TheVaultButtonOpensTheCredentialsAndShowsASelectedSecret) {
    startVaultSession();
    if (HasFatalFailure()) return;
    auto* button = window->mainMenu()->toolButton(viewer::YelmMainMenuViewController::kVaultCode);
    ASSERT_NE(button, nullptr);
    // The agent's provider makes the button usable.
    agent->send(368, noxa::bytesCopyOf("<loaded/>"));
    ASSERT_TRUE(running([&] { return button->isEnabled(); }));
    button->click();

    auto* sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->window()->parentWidget(), window);
    ASSERT_TRUE(listed(sheet, 1));
    auto* list = sheet->list();
    const QStandardItem* office = list->treeModel()->item(0)->child(0);
    ASSERT_EQ(office->rowCount(), 2);  // the OS credentials only
    EXPECT_EQ(office->text().toStdString(), "Office");
    EXPECT_EQ(list->injectButton()->titleForState(viewer::kButtonStateNormal).toStdString(), "secret-vault.button.title.insert");
    EXPECT_EQ(list->treeModel()->item(0)->text().toStdString(), "Vaults");

    list->vaultsTreeView()->setCurrentIndex(office->child(1)->index());
    EXPECT_EQ(list->secretNameTextField()->text().toStdString(), "Printer account");
    EXPECT_EQ(list->lastModifiedTextField()->text().toStdString(), "Never");
    EXPECT_EQ(list->lastUsedTextField()->text().toStdString(), "-");
    list->vaultsTreeView()->setCurrentIndex(office->child(0)->index());
    EXPECT_EQ(list->secretNameTextField()->text().toStdString(), "Front desk admin");
    EXPECT_TRUE(list->lastUsedTextField()->text().endsWith(" by tech@example.com"));
    EXPECT_NE(list->lastModifiedTextField()->text().toStdString(), "Never");
    EXPECT_TRUE(list->vaultDescriptionTextView()->toPlainText().contains("front desk"));
    QLineEdit* password = list->vaultPasswordView()->secureTextField();
    password->setText(QString::fromStdString(kVaultPassword.substr(0, 11)));
    EXPECT_FALSE(list->injectButton()->isEnabled());
    password->setText(QString::fromStdString(kVaultPassword));
    EXPECT_TRUE(list->injectButton()->isEnabled());
    password->setText(QString(300, 'x'));
    EXPECT_EQ(password->text().size(), 256);
    password->setText(QString::fromStdString(kVaultPassword));

    sheet->window()->resize(760, 460);
    const QImage picture = sheet->window()->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const QString path = QDir::tempPath() + "/farlink-vault-sheet.png";
    EXPECT_TRUE(picture.save(path));

    close(sheet);
    // The sheet's end wiped the typed password.
    EXPECT_TRUE(!list || list->vaultPasswordView()->secureTextField()->text().isEmpty());
}

TEST_F(VaultSheetWindowTest, MenuActionThirtySevenOpensTheNotesAndAFailedLoadIsMarked) {
    startVaultSession();
    if (HasFatalFailure()) return;
    controller->mainMenuHost()->mainMenuViewControllerDidSelectAction(37);
    auto* sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(listed(sheet, 1));
    EXPECT_EQ(sheet->list()->treeModel()->item(0)->child(0)->rowCount(), 1);  // the note
    EXPECT_EQ(sheet->container()->titleTextField()->text().toStdString(), "secret-vault.list.view.title");
    EXPECT_EQ(sheet->list()->injectButton()->titleForState(viewer::kButtonStateNormal).toStdString(), "secret-vault.button.title.view");
    close(sheet);

    vaults.setRetcode("0");
    controller->openSecretNotes();
    sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(running([&] { return sheet->list()->errorShown(); }));
    EXPECT_EQ(sheet->list()->treeModel()->item(0)->text().toStdString(), "Loading Vaults...");
    EXPECT_EQ(sheet->list()->treeModel()->item(0)->rowCount(), 0);
    close(sheet);
}

TEST_F(VaultSheetWindowTest, ASheetClosedWithoutAChoiceHandsBackNothing) {
    startVaultSession();
    if (HasFatalFailure()) return;
    std::optional<viewer::YelmCoordinatorResult> result;
    viewer::VaultRequest request;
    request.screen = viewer::VaultScreen::OperatingSystemCredentials;
    request.injecting = false;
    request.requestID = "77";
    request.username = "tech";
    request.loginKey = "login-key";
    feature->openVault(request, [&](const viewer::YelmCoordinatorResult& given) { result = given; });
    auto* sheet = sheetShowing();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(listed(sheet, 1));
    // Closing the sheet's window is the list's cancel.
    sheet->window()->reject();
    ASSERT_TRUE(running([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(feature->credentialsRootCoordinator()->childCoordinators().size(), 0u);

    // Without a login key the vault pages cannot be read: no sheet opens.
    request.loginKey.clear();
    result.reset();
    feature->openVault(request, [&](const viewer::YelmCoordinatorResult& given) { result = given; });
    main->drain();
    EXPECT_EQ(feature->sheet(), nullptr);
    EXPECT_FALSE(result.has_value());
}

TEST_F(VaultSheetWindowTest, ClosingTheSheetOfTheRemoteAccountFormSendsNoLogin) {
    Session session;
    session.login.sessionStartAnswers = {"AUTH_REQUIRED<AUTH_TYPE>2</AUTH_TYPE>", "OK"};
    startVaultSession(session, false);
    if (HasFatalFailure()) return;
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
    EXPECT_EQ(login->sessionStarts().size(), 1u);
    EXPECT_FALSE(window->authBox()->isHidden());
}

}  // namespace
