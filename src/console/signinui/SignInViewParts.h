#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/signin/NoxaLoginAccountOption.h"

class QLabel;
class QWidget;

namespace console {

class NoxaSelectRegionViewController;
class NoxaViewController;

// What the two sign-in views (password and single sign-on) build alike.

// Where a sign-in view's alerts go: `parent` is the view's window.
using SignInAlertShower = std::function<void(QWidget* parent, int type, const std::string& title,
                                             const std::string& message, const std::vector<std::string>& buttons,
                                             std::function<void(int)> completion)>;
// The kit's alert over `parent`.
SignInAlertShower kitAlertShower();

// Where a sign-in view's alerts go: the kit's alert over the view's window
// unless another shower is put in its place.
class SignInAlerts {
public:
    void setAlertShower(SignInAlertShower shower) { alertShower_ = std::move(shower); }

protected:
    SignInAlertShower alertShower_ = kitAlertShower();
};

// The maker's word mark, drawn: no theme icon stands for it.
QLabel* makeWordMark(QWidget* parent);

// The account chooser as a sheet over `view`, in its window's look.
NoxaSelectRegionViewController* presentAccountChooser(QWidget* view, const std::vector<NoxaLoginAccountOption>& options,
                                                      std::function<void(const NoxaLoginAccountOption&)> onSuccess,
                                                      std::function<void()> onCancel = {});

// A dismissed sheet hands its view back; this one is not reused.
void releaseWithSheet(NoxaViewController* view);

// The password-recovery sheet over `view`.
void presentForgotPassword(QWidget* view);

}  // namespace console
