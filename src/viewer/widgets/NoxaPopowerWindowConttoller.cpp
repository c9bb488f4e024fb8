/*
 * Forms build their content once, on first showing, and translate their texts through the lookup,
 * which falls back to the key itself. VuWindowModal hands a left-button drag to the window system.
 */
#include "viewer/widgets/NoxaPopowerWindowConttoller.h"

#include <QMouseEvent>
#include <QWindow>

#include "noxautils/uiqt/UiExtensions.h"

namespace viewer {

NoxaPopowerWindowConttoller::NoxaPopowerWindowConttoller(std::function<std::string(const std::string&)> lookup,
                                                         QWidget* parent)
    : QDialog(parent), lookup_(std::move(lookup)) {}

void NoxaPopowerWindowConttoller::ensureLoaded() {
    if (loaded_) return;
    // Set before loadWindow, so a nested call cannot load twice.
    loaded_ = true;
    loadWindow();
    translateTexts();
}

void NoxaPopowerWindowConttoller::translateTexts() {
    // A subclass that calls this from its constructor also marks the form loaded, so loadWindow is
    // then never called.
    loaded_ = true;
    if (!lookup_) return;
    if (!windowTitle().isEmpty()) setWindowTitle(text(windowTitle().toStdString()));
    noxa::ui::translateSubviews(*this, [this](const QString& key) { return text(key.toStdString()); });
}

QString NoxaPopowerWindowConttoller::text(const std::string& key) const {
    return lookup_ ? QString::fromStdString(lookup_(key)) : QString::fromStdString(key);
}

void NoxaPopowerWindowConttoller::showFormOverWindow(QWidget* window) {
    ensureLoaded();
    mainWindow_ = window;
    // Keeping the window flags keeps the form a separate window; reparenting hides it, so show
    // follows.
    if (window != nullptr && parentWidget() != window) setParent(window, windowFlags());
    adjustSize();
    noxa::ui::alignCenterParentWindow(window, this);
    show();
    raise();
    activateWindow();
}

void NoxaPopowerWindowConttoller::done(int result) {
    mainWindow_ = nullptr;
    QDialog::done(result);
}

VuWindowModal::VuWindowModal(QWidget* parent) : QWidget(parent, Qt::Window) {}

void VuWindowModal::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // The window system then moves the window while the button is held.
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr) windowHandle()->startSystemMove();
}

}  // namespace viewer
