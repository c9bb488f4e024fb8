/*
 * Shows a fixed-width, window-modal dialog with a bold title, a progress bar without text, and a
 * status label. Callers set a byte range, then move the value to a new position or by an added
 * amount. Every change goes through showValue, which scales 64-bit counts into the bar's int
 * range.
 */
#include "console/maintenanceui/DownloadUpdateWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "console/common/NoxaLanguage.h"

namespace console {

DownloadUpdateWindow::DownloadUpdateWindow(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    setFixedWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    tfNewUpdateAvailable_ = new QLabel(this);
    QFont title = tfNewUpdateAvailable_->font();
    title.setBold(true);
    tfNewUpdateAvailable_->setFont(title);
    downloadUpdateProgressBar_ = new QProgressBar(this);
    downloadUpdateProgressBar_->setTextVisible(false);
    tfNewUpdateDownloading_ = new QLabel(this);
    layout->addWidget(tfNewUpdateAvailable_);
    layout->addWidget(downloadUpdateProgressBar_);
    layout->addWidget(tfNewUpdateDownloading_);
    // Fills the title at once so the dialog never opens blank; translate can be called again later
    // to refresh it.
    translate();
}

void DownloadUpdateWindow::translate() {
    tfNewUpdateAvailable_->setText(QString::fromStdString(NoxaLanguage::get("new_update_available")));
}

void DownloadUpdateWindow::setDownloadStatus(const QString& status) { tfNewUpdateDownloading_->setText(status); }

void DownloadUpdateWindow::specifyProgressBarMinValue(int64_t minimum, int64_t maximum, int64_t value) {
    minimum_ = minimum;
    // A maximum below the minimum is raised to it, so the span in showValue is never negative.
    maximum_ = std::max(minimum, maximum);
    value_ = value;
    showValue();
}

void DownloadUpdateWindow::specifyProgressWithValue(int64_t value) {
    value_ = value;
    showValue();
}

void DownloadUpdateWindow::appendToProgress(int64_t count) {
    value_ += count;
    showValue();
}

void DownloadUpdateWindow::showValue() {
    // The bar counts in ints: byte counts beyond them are shown in steps.
    const int64_t span = maximum_ - minimum_;
    // step is 1 while the span fits an int. For a span of 5,000,000,000 it is 5,000,000,000 /
    // 2,147,483,647 + 1 = 3, which gives the bar a range of 0 to 1,666,666,666.
    const int64_t step = span / std::numeric_limits<int>::max() + 1;
    downloadUpdateProgressBar_->setRange(0, static_cast<int>(span / step));
    // Values outside the range, such as appended counts past the maximum, are pinned to its ends
    // before scaling.
    downloadUpdateProgressBar_->setValue(static_cast<int>(std::clamp(value_ - minimum_, int64_t{0}, span) / step));
}

}  // namespace console
