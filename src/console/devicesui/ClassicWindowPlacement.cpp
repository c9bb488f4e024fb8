/*
 * Shared helpers for the classic windows: they fit each window to its content, centre it over the
 * main window's frame and show it application-modal, and they turn language keys into widget text.
 */
#include "console/devicesui/ClassicWindowPlacement.h"

#include <QDialog>

#include "console/common/NoxaLanguage.h"

namespace console {

void presentClassicWindow(QDialog& window, QWidget* mainWindow) {
    window.adjustSize();
    if (mainWindow) {
        const QRect over = mainWindow->frameGeometry();
        // Size is fitted first so the offsets use the final size. A 1000×800 frame at (100,50) and
        // a 400×300 window give (400,300).
        window.move(over.topLeft() + QPoint((over.width() - window.width()) / 2, (over.height() - window.height()) / 2));
    }
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
}

QString classicKeyText(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

}  // namespace console
