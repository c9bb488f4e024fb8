#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include "viewer/app/dialogs/NoxaTxtExportController.h"

namespace viewer {

// The text export's save sheet over a window: a window-modal save dialog
// that allows text files only. It may be a temporary: the dialog answers
// the export by itself.
//
// Threads: main thread only.
class TxtExportSaveDialog : public TxtExportSheet {
public:
    explicit TxtExportSaveDialog(QWidget* window);

    void begin(const TxtExportSheetRequest& request,
               std::function<void(std::optional<std::filesystem::path>)> answer) override;

    // The dialog on screen, while it is.
    QFileDialog* dialog() const { return dialog_; }

private:
    QPointer<QWidget> window_;
    QPointer<QFileDialog> dialog_;
};

}  // namespace viewer
