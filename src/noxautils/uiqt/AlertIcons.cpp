/*
 * Applies the toolkit-neutral AlertIcon to a message box. Four kinds use the style's standard
 * icons, and the application kind uses a pixmap of the program's icon.
 */
#include "noxautils/uiqt/AlertIcons.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QStyle>

#include "noxautils/uiqt/IconSource.h"

namespace noxa::ui {

QIcon applicationIcon() {
    QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull()) return icon;
    // The theme search paths are set up before the lookup so that the installed icon themes can be
    // found.
    prepareIconTheme();
    return QIcon::fromTheme(QStringLiteral("preferences-desktop-remote-desktop"));
}

void setAlertIcon(QMessageBox& box, AlertIcon icon) {
    switch (icon) {
        case AlertIcon::information:
            box.setIcon(QMessageBox::Information);
            return;
        case AlertIcon::question:
            box.setIcon(QMessageBox::Question);
            return;
        case AlertIcon::error:
            box.setIcon(QMessageBox::Critical);
            return;
        case AlertIcon::caution:
            box.setIcon(QMessageBox::Warning);
            return;
        case AlertIcon::application:
            break;
    }
    // The pixmap follows the style's message-box icon size and the box's pixel ratio, so a side of
    // 32 at ratio 2 is drawn with 64 device pixels.
    const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    const QIcon program = applicationIcon();
    if (program.isNull()) {
        box.setIcon(QMessageBox::NoIcon);
    } else {
        box.setIconPixmap(program.pixmap(QSize(side, side), box.devicePixelRatioF()));
    }
}

}  // namespace noxa::ui
