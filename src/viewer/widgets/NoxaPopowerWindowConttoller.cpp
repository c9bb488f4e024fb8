#include "viewer/widgets/NoxaPopowerWindowConttoller.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QWindow>

#include "noxautils/uiqt/UiExtensions.h"

namespace viewer {

NoxaPopowerWindowConttoller::NoxaPopowerWindowConttoller(std::function<std::string(const std::string&)> lookup)
    : QWidget(nullptr, Qt::Window), lookup_(std::move(lookup)) {}

void NoxaPopowerWindowConttoller::ensureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    loadWindow();
    if (!lookup_) return;
    noxa::ui::translateSubviews(*this, [this](const QString& key) {
        return QString::fromStdString(lookup_(key.toStdString()));
    });
}

void NoxaPopowerWindowConttoller::showFormOverWindow(QWidget* window) {
    ensureLoaded();
    mainWindow_ = window;
    // A child window stays above its parent and goes with it.
    const bool wasVisible = isVisible();
    setParent(window, windowFlags() | Qt::Window | Qt::Tool);
    adjustSize();
    noxa::ui::alignCenterParentWindow(window, this);
    if (!wasVisible || !isVisible()) show();
    raise();
    activateWindow();
}

void NoxaPopowerWindowConttoller::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!event->isAccepted()) return;
    const QRect frame = geometry();
    setParent(nullptr, windowFlags());
    setGeometry(frame);
    mainWindow_ = nullptr;
}

VuWindowModal::VuWindowModal(QWidget* parent) : QWidget(parent, Qt::Window) {}

void VuWindowModal::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr) windowHandle()->startSystemMove();
}

}  // namespace viewer
