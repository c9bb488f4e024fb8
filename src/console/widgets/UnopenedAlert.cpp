/*
 * Builds the callback that shows an unopened-desktop notice as a warning alert with the notice's
 * title, message and a single button.
 */
#include "console/widgets/UnopenedAlert.h"

#include <QPointer>
#include <QWidget>

#include "console/widgets/NoxaAlert.h"

namespace console {

TellUnopened unopenedAlertOver(QWidget* over) {
    // The QPointer turns null once the widget is destroyed, so a callback that outlives it shows
    // the alert with no parent window.
    return [over = QPointer<QWidget>(over)](const UnopenedNotice& notice) {
        NoxaAlert::showAlertWithType(kNoxaAlertWarning, QString::fromStdString(notice.title),
                                     QString::fromStdString(notice.message), {QString::fromStdString(notice.button)},
                                     nullptr, over ? over->window() : nullptr);
    };
}

}  // namespace console
