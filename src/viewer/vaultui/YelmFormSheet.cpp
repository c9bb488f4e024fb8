/*
 * Wraps a form widget in a modal dialog and later closes it. presentFormSheet moves the content
 * into a dialog with no margins and sends the dialog's rejection to a callback. dismissFormSheet
 * ends the dialog without reaching any listeners, then schedules its deletion.
 */
#include "viewer/vaultui/YelmFormSheet.h"

#include <QDialog>
#include <QVBoxLayout>

namespace viewer {

QDialog* presentFormSheet(QWidget* over, QWidget* content, const QString& title, std::function<void()> closedByWindow) {
    auto* sheet = new QDialog(over);
    sheet->setObjectName("VaultFormSheet");
    sheet->setWindowTitle(title);
    // With no parent window, the dialog blocks the whole application instead of one window.
    sheet->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(sheet);
    layout->addWidget(content);
    QObject::connect(sheet, &QDialog::rejected, sheet, [closedByWindow = std::move(closedByWindow)] {
        if (closedByWindow) closedByWindow();
    });
    sheet->open();
    return sheet;
}

void dismissFormSheet(QDialog* sheet) {
    if (!sheet) return;
    // Signals stay blocked while the dialog ends, so nothing connected to it (finished, accepted)
    // runs for this close.
    sheet->blockSignals(true);
    sheet->done(QDialog::Accepted);
    sheet->blockSignals(false);
    sheet->deleteLater();
}

}  // namespace viewer
