#include "console/widgets/NoxaViewController.h"

#include <QGridLayout>

namespace console {

NoxaViewController::NoxaViewController(QWidget* parent) : QWidget(parent) {}

NoxaViewController::~NoxaViewController() {
    // The sheet holds this view; take it back so that the two go apart.
    if (sheet_) {
        setParent(nullptr);
        sheet_->deleteLater();
    }
}

void NoxaViewController::presentFromParentVC(QWidget* parent) {
    if (sheet_) return;
    QWidget* over = parent ? parent->window() : nullptr;
    auto* sheet = new QDialog(over, Qt::Dialog | Qt::FramelessWindowHint);
    sheet_ = sheet;
    sheet->setAttribute(Qt::WA_TranslucentBackground);
    sheet->setWindowModality(Qt::WindowModal);
    // A dismissed popup keeps its view for the caller; the sheet goes.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* centre = new QGridLayout(sheet);
    centre->setContentsMargins(0, 0, 0, 0);
    const QSize own = size().isEmpty() ? sizeHint() : size();
    setFixedSize(own);
    centre->addWidget(this, 0, 0, Qt::AlignCenter);
    if (over) sheet->setGeometry(over->geometry());
    // `open()` makes the sheet window-modal and returns at once.
    sheet->open();
    if (defaultControl_) defaultControl_->setFocus(Qt::OtherFocusReason);
}

void NoxaViewController::dismissFromParentVC() {
    if (!sheet_) return;
    QDialog* dialog = sheet();
    sheet_.clear();
    hide();
    setParent(nullptr);
    dialog->close();
}

}  // namespace console
