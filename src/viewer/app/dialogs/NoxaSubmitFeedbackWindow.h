#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <memory>

#include "viewer/app/dialogs/ProblemReport.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace viewer {

// The problem-report window: the technician describes the problem and
// sends it with OK, or closes the window with Cancel. While a submission
// runs the description cannot be edited and OK stays off; OK needs a
// description of at least four characters. It is a window of its own
// (kept by the session window until it closes) and deletes itself once
// closed.
//
// Threads: main thread only.
class NoxaSubmitFeedbackWindow final : public QDialog {
public:
    NoxaSubmitFeedbackWindow(SubmitFeedbackHandler handler, QWidget* keeper);
    ~NoxaSubmitFeedbackWindow() override;

    void setIsInProgress(bool inProgress);
    bool isInProgress() const { return isInProgress_; }
    // What the session window holds of this window.
    std::weak_ptr<SubmitFeedbackWindow> face() const;

    // For tests.
    QPlainTextEdit* descriptionField() const { return descriptionField_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QMessageBox* openAlert() const { return alert_; }

private:
    class Face;

    void refreshControls();
    void onSubmit();

    SubmitFeedbackHandler onSubmit_;
    std::shared_ptr<Face> face_;
    QPlainTextEdit* descriptionField_ = nullptr;
    QLabel* infoField_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPointer<QMessageBox> alert_;
    bool isInProgress_ = false;
};

}  // namespace viewer
