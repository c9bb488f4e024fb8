#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QProgressBar;

namespace console {

// The self-update's progress sheet: the offer's title, a bar that counts
// the downloaded bytes, and a status line.
//
// Threads: main thread only.
class DownloadUpdateWindow final : public QDialog {
public:
    explicit DownloadUpdateWindow(QWidget* parent);

    // The bar's range and value, in bytes.
    void specifyProgressBarMinValue(int64_t minimum, int64_t maximum, int64_t value);
    void specifyProgressWithValue(int64_t value);
    void appendToProgress(int64_t count);
    // The title from the language table.
    void translate();
    void setDownloadStatus(const QString& status);

    int64_t progressValue() const { return value_; }
    QProgressBar* progressBar() const { return downloadUpdateProgressBar_; }
    QLabel* statusLabel() const { return tfNewUpdateDownloading_; }

private:
    void showValue();

    QLabel* tfNewUpdateAvailable_ = nullptr;
    QProgressBar* downloadUpdateProgressBar_ = nullptr;
    QLabel* tfNewUpdateDownloading_ = nullptr;
    int64_t minimum_ = 0;
    int64_t maximum_ = 0;
    int64_t value_ = 0;
};

}  // namespace console
