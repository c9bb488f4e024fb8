/*
 * Opens a window-modal save dialog filled in from an export request and, when it finishes, passes
 * the chosen path, or nothing, to the answer callback.
 */
#include "viewer/app/dialogs/TxtExportSaveDialog.h"

#include <QString>
#include <QStringList>

namespace viewer {

TxtExportSaveDialog::TxtExportSaveDialog(QWidget* window) : window_(window) {}

void TxtExportSaveDialog::begin(const TxtExportSheetRequest& request,
                                std::function<void(std::optional<std::filesystem::path>)> answer) {
    // With a type of "txt", the filter becomes "*.txt", the default suffix becomes "txt", and a
    // proposed name "notes" is preselected as "notes.txt".
    const QString type = QString::fromStdString(request.allowedFileType);
    auto* dialog = new QFileDialog(window_);
    // The dialog deletes itself when closed, so dialog_, a QPointer, reads null afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("*.") + type);
    dialog->setDefaultSuffix(type);
    dialog->setDirectory(QString::fromStdString(request.startingFolder.string()));
    dialog->selectFile(QString::fromStdString(request.proposedName) + QStringLiteral(".") + type);
    dialog_ = dialog;
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        const QStringList files = dialog->selectedFiles();
        // A rejected dialog or an empty selection both answer std::nullopt.
        if (result == QDialog::Accepted && !files.isEmpty()) {
            answer(std::filesystem::path(files.first().toStdString()));
        } else {
            answer(std::nullopt);
        }
    });
    // open() returns at once; the answer arrives later through the finished handler.
    dialog->open();
}

}  // namespace viewer
