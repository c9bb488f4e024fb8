/*
 * Implements the alert presenter the requests coordinator uses: alerts become sheets on the
 * request list's window, and addresses open in the default browser after a check.
 */
#include "console/requestsui/ClassicRequestPanesUi.h"

#include <QDesktopServices>
#include <QUrl>

#include "console/backend/VornRequestCommunicationRoutines.h"
#include "console/widgets/NoxaSheetAlert.h"
#include "noxautils/log/Log.h"

namespace console {

void ClassicSheetAlerts::showAlert(const ClassicAlert& alert, std::function<void(int button)> completion) {
    QStringList buttons;
    // Button titles keep their order, because the completion's index counts from the first of
    // them.
    for (const auto& title : alert.buttons) buttons << QString::fromStdString(title);
    // Warning style, as every alert of the request panes, with the picture
    // each names.
    NoxaSheetAlert::showAlertWithImage(
        alert.icon, QString::fromStdString(alert.message), QString::fromStdString(alert.informative), buttons,
        window_ ? window_->window() : nullptr, [completion = std::move(completion)](int response) {
            // NoxaSheetAlert reports the first button as kAlertFirstButtonReturn, so subtracting
            // it gives a zero-based index: first button 0, second 1. An empty completion drops the
            // response.
            if (completion) completion(response - NoxaSheetAlert::kAlertFirstButtonReturn);
        });
}

void ClassicSheetAlerts::openURL(const std::string& url) {
    // Rejected addresses are logged without the address itself and are not opened.
    if (!isBrowsableURL(url)) {
        noxa::log::warning("Not a web address; not opened");
        return;
    }
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace console
