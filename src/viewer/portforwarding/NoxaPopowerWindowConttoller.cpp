/*
 * A dialog base that translates its own texts through the language table and shows itself centred
 * over a main window.
 */
#include "viewer/portforwarding/NoxaPopowerWindowConttoller.h"

#include "noxautils/uiqt/UiExtensions.h"

namespace viewer {

NoxaPopowerWindowConttoller::NoxaPopowerWindowConttoller(WindowLanguage language, QWidget* parent)
    : QDialog(parent), language_(std::move(language)) {}

void NoxaPopowerWindowConttoller::showFormOverWindow(QWidget* mainWindow) {
    // Reparenting keeps the current window flags so the dialog stays a separate window; it is
    // skipped when already parented there.
    if (mainWindow != nullptr && parentWidget() != mainWindow) setParent(mainWindow, windowFlags());
    adjustSize();
    noxa::ui::alignCenterParentWindow(mainWindow, this);
    show();
    raise();
    activateWindow();
}

void NoxaPopowerWindowConttoller::translateTexts() {
    // The current title is itself taken as the key.
    setWindowTitle(text(windowTitle().toStdString()));
    noxa::ui::translateSubviews(*this, [this](const QString& key) { return text(key.toStdString()); });
}

QString NoxaPopowerWindowConttoller::text(const std::string& key) const {
    return QString::fromStdString(language_.get(key));
}

}  // namespace viewer
