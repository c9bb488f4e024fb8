/*
 * Provides what both sign-in views share: an alert shower over the kit's alert, the drawn word
 * mark, and presenters for the account-chooser and password-recovery sheets. Each presenter
 * creates its controller without a parent, gives it the sign-in window's palette, presents it over
 * the view and ties the controller's deletion to the sheet's destruction.
 */
#include "console/signinui/SignInViewParts.h"

#include <QDialog>
#include <QLabel>
#include <QStringList>

#include "console/signinui/NoxaForgotPasswordViewController.h"
#include "console/signinui/NoxaSelectRegionViewController.h"
#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaAlert.h"

namespace console {

// The returned shower converts title, message and button labels to Qt strings and passes type,
// completion and parent window on unchanged.
SignInAlertShower kitAlertShower() {
    return [](QWidget* parentWindow, int type, const std::string& title, const std::string& message,
              const std::vector<std::string>& buttons, std::function<void(int)> completion) {
        QStringList titles;
        for (const auto& button : buttons) titles << QString::fromStdString(button);
        NoxaAlert::showAlertWithType(type, QString::fromStdString(title), QString::fromStdString(message), titles,
                                     std::move(completion), parentWindow);
    };
}

void releaseWithSheet(NoxaViewController* view) {
    // When the view has no sheet, nothing is connected and the view is not released by this call.
    if (QDialog* sheet = view->sheet()) QObject::connect(sheet, &QObject::destroyed, view, &QObject::deleteLater);
}

QLabel* makeWordMark(QWidget* parent) {
    auto* logo = new QLabel(QStringLiteral("Quenda"), parent);
    logo->setAlignment(Qt::AlignCenter);
    logo->setFont(openSansFont(30, OpenSansFace::bold));
    logo->setObjectName(QStringLiteral("quendaLogo"));
    return logo;
}

NoxaSelectRegionViewController* presentAccountChooser(QWidget* view, const std::vector<NoxaLoginAccountOption>& options,
                                                      std::function<void(const NoxaLoginAccountOption&)> onSuccess,
                                                      std::function<void()> onCancel) {
    auto* chooser = new NoxaSelectRegionViewController;
    // A sheet is a window of its own: it takes the sign-in window's look.
    chooser->setPalette(view->window()->palette());
    chooser->setLoginOptions(options);
    chooser->setOnSuccess(std::move(onSuccess));
    // An empty onCancel is left unset, so cancelling then only dismisses.
    if (onCancel) chooser->setOnCancel(std::move(onCancel));
    chooser->presentFromParentVC(view);
    releaseWithSheet(chooser);
    return chooser;
}

void presentForgotPassword(QWidget* view) {
    auto* sheet = new NoxaForgotPasswordViewController;
    sheet->setPalette(view->window()->palette());
    // The chooser turns on background filling in its own constructor; this sheet needs it here for
    // the copied palette to be painted.
    sheet->setAutoFillBackground(true);
    sheet->presentFromParentVC(view);
    releaseWithSheet(sheet);
}

}  // namespace console
