#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "viewer/app/dialogs/CredentialStores.h"
#include "viewer/lockwellui/LockwellCredSelectViewController.h"
#include "viewer/lockwellui/LockwellLoginViewController.h"

namespace viewer {

// The password manager of one session window: the first opening makes the
// sign-in window, which the session keeps. An opening renews the stored
// tokens silently when a valid record exists and shows the sign-in
// otherwise, or when the renewal fails; a sign-in or renewal shows the
// credential picker, made once for the session.
//
// Threads: main thread only.
class LockwellSignInFeature final : public LockwellLoginViewProtocol,
                                    public LockwellCredSelectViewProtocol,
                                    public std::enable_shared_from_this<LockwellSignInFeature> {
public:
    explicit LockwellSignInFeature(LockwellLoginViewController::Services services)
        : services_(std::move(services)) {}

    void open(const LockwellRequest& request, QWidget* sessionWindow);

    void didLockwellLoginSuccessfully() override;
    void didRefreshTokenFailed() override;
    void didLockwellLogOut() override;
    void didGetCredentialsForLogin(const std::string& username, const std::string& password) override;

    // The picker's flags; the provider's state changes the auto-fill at any
    // time.
    void setAutoFill(bool enabled);
    void closePicker();
    const std::shared_ptr<LockwellCredSelectViewController>& picker() const { return picker_; }

    const std::shared_ptr<LockwellLoginViewController>& controller() const { return controller_; }
    // Called with each successful sign-in or renewal.
    void setOnSignedIn(std::function<void()> onSignedIn) { onSignedIn_ = std::move(onSignedIn); }

private:
    LockwellLoginViewController::Services services_;
    std::shared_ptr<LockwellLoginViewController> controller_;
    std::shared_ptr<LockwellCredSelectViewController> picker_;
    QPointer<QWidget> sessionWindow_;
    LockwellRequest request_;
    std::function<void()> onSignedIn_;
};

// Where the single sign-on's web windows come from; without one, a single
// sign-on polls without showing its page.
void setLockwellWebWindows(LockwellWebLoginWindowFactory factory);

// The viewer's sign-in feature: the language table, the viewer's secret
// store, the configured service and administration page, and web windows.
std::shared_ptr<LockwellSignInFeature> makeLockwellSignIn(bool stagingSSO);

}  // namespace viewer
