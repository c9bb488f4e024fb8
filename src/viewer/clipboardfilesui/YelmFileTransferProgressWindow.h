#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "viewer/clipboardfiles/YelmFileTransfer.h"
#include "viewer/clipboardfiles/YelmFileTransferProgress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace viewer {

// The small window of a paste in progress: the current file's name and
// number, a bar over all bytes, the time left and a cancel button. Titled
// only: it cannot be closed, only cancelled. Its texts are the program's
// own translations keyed by the English text.
class YelmFileTransferProgressWindow final : public QWidget {
public:
    YelmFileTransferProgressWindow(std::vector<YelmRemoteFileItem> files, std::function<void()> cancel,
                                   QWidget* parent);

    void setCurrentFile(size_t index);
    void offsetUpdatedForCurrentFile(uint64_t bytes);
    const YelmFileTransferProgress& progress() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void refresh();

    YelmFileTransferProgress progress_;
    QLabel* fileName_ = nullptr;
    QLabel* currentCount_ = nullptr;
    QLabel* allCount_ = nullptr;
    QLabel* estimate_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The paste's window and alerts over Qt widgets: the progress window is a
// child window of the session window, the questions and the paste's errors
// are sheets on it, and the serving side's errors are sheets on the session
// window.
//
// Threads: main thread only, as the presenter's contract says.
class QtYelmFileTransferPresenter final : public YelmFileTransferPresenter {
public:
    // `sessionWindow` gives the window the alerts belong to (none: free
    // standing).
    explicit QtYelmFileTransferPresenter(std::function<QWidget*()> sessionWindow);
    ~QtYelmFileTransferPresenter() override;

    void showProgress(const std::vector<YelmRemoteFileItem>& files, std::function<void()> cancel) override;
    void setCurrentFile(size_t index) override;
    void offsetUpdatedForCurrentFile(uint64_t bytes) override;
    void closeProgress() override;
    bool hasProgressWindow() const override { return window_ != nullptr; }
    void askReplace(const std::string& name, std::function<void(ReplaceAnswer, bool applyToAll)> answer) override;
    void showPasteError(const std::string& description, std::function<void()> closed) override;
    void showUploadError(const std::string& description) override;

    YelmFileTransferProgressWindow* window() const { return window_.get(); }

private:
    const std::function<QWidget*()> sessionWindow_;
    std::unique_ptr<YelmFileTransferProgressWindow> window_;
    // Answers the open question with "Cancel" when its window goes first,
    // so the paste is never left waiting for it.
    std::function<void()> cancelQuestion_;
};

}  // namespace viewer
