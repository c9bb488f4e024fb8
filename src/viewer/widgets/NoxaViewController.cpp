/*
 * A widget base that builds its content once. The first show, or an explicit loadViewIfNeeded,
 * runs loadView and then onViewDidLoad, which applies the theme and the texts.
 */
#include "viewer/widgets/NoxaViewController.h"

namespace viewer {

NoxaViewController::NoxaViewController(QWidget* parent) : QWidget(parent) {}

void NoxaViewController::loadViewIfNeeded() {
    if (loading_) return;
    loading_ = true;
    loadView();
    onViewDidLoad();
}

void NoxaViewController::onViewDidLoad() {
    didCallOnViewDidLoad_ = true;
    applyTheme();
    applyLocalization();
}

void NoxaViewController::showEvent(QShowEvent* event) {
    loadViewIfNeeded();
    QWidget::showEvent(event);
}

}  // namespace viewer
