/*
 * Lays out the title bar's right-hand buttons in a horizontal row and sets the widget's width to
 * fit them after every add, remove and show.
 */
#include "console/appui/NoxaTitlebarController.h"

namespace console {

NoxaTitlebarController::NoxaTitlebarController(QWidget* parent) : QWidget(parent) {
    rightStackView_ = new QHBoxLayout(this);
    rightStackView_->setContentsMargins(kSpacing, 0, kSpacing, 0);
    rightStackView_->setSpacing(kSpacing);
    setFixedHeight(kHeight);
}

// The view is reparented to the title bar, so it is deleted with it.
void NoxaTitlebarController::addViewRight(QWidget* view) {
    view->setParent(this);
    view->setFixedSize(kButtonWidth, kHeight);
    rightStackView_->addWidget(view);
    updateSize();
}

void NoxaTitlebarController::removeViewRight(QWidget* view) {
    rightStackView_->removeWidget(view);
    // With no parent the view is no longer deleted with the title bar, so whoever removes it owns
    // it.
    view->setParent(nullptr);
    updateSize();
}

void NoxaTitlebarController::updateSize() {
    const int count = rightStackView_->count();
    // The button widths plus one gap between each pair, then a margin on each side: three buttons
    // give 3*20 + 2*8 + 2*8 = 92.
    const int stackWidth = count * kButtonWidth + std::max(0, count - 1) * kSpacing;
    setFixedWidth(stackWidth + 2 * kSpacing);
}

void NoxaTitlebarController::showEvent(QShowEvent* event) {
    updateSize();
    QWidget::showEvent(event);
}

}  // namespace console
