#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "viewer/app/dialogs/CredentialStores.h"
#include "viewer/app/sessionwindow/SessionWindowFeature.h"
#include "viewer/vault/YelmViewControllerCoordinator.h"

namespace viewer {

class QtYelmVaultSheet;

// The "Secret Vaults" sheet on a session window: opens the vault flow for
// the window's openers and keeps its root coordinator until the next
// opening replaces it.
//
// Threads: main thread only.
class VaultSheetFeature final : public SessionWindowFeature, public CredentialStores {
public:
    struct Services {
        // A language key's text; the key itself when untranslated.
        std::function<std::string(const std::string&)> language;
        // The viewer's language code, for the vault pages.
        std::function<std::string()> languageCode;
        // Opens the password-management product's sign-in over the session
        // window; none leaves the product unavailable here.
        std::function<void(const LockwellRequest&, QWidget* sessionWindow)> openLockwell;
        std::function<void()> closeLockwellPicker;
        std::function<void(bool)> setLockwellAutoFill;
    };

    explicit VaultSheetFeature(Services services) : services_(std::move(services)) {}

    // The session window, which carries the sheet.
    void setSessionWindow(QWidget* window) { sessionWindow_ = window; }

    void openVault(const VaultRequest& request, std::function<void(const YelmCoordinatorResult&)> onResult) override;
    // The password-management product comes with its own window.
    void openLockwell(const LockwellRequest& request) override;
    void closeLockwellPicker() override {
        if (services_.closeLockwellPicker) services_.closeLockwellPicker();
    }
    void setLockwellAutoFill(bool enabled) override {
        if (services_.setLockwellAutoFill) services_.setLockwellAutoFill(enabled);
    }

    // The sheet of the opening under way, while it is shown.
    QtYelmVaultSheet* sheet() const;
    const std::shared_ptr<YelmViewControllerCoordinator>& credentialsRootCoordinator() const {
        return credentialsRootCoordinator_;
    }

private:
    QWidget* carryingWindow(VaultCarrier carrier) const;

    Services services_;
    QPointer<QWidget> sessionWindow_;
    std::shared_ptr<YelmViewControllerCoordinator> credentialsRootCoordinator_;
    std::weak_ptr<QtYelmVaultSheet> sheet_;
};

}  // namespace viewer
