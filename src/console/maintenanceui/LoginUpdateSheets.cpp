/*
 * Turns the self-update host's calls into Qt windows. Offers and failures become sheet alerts on
 * the given window. Progress goes to one DownloadUpdateWindow that is created on first use and
 * reused afterwards. Every progress call does nothing until showProgress has created that dialog.
 */
#include "console/maintenanceui/LoginUpdateSheets.h"

#include <QCoreApplication>
#include <QTimer>

#include "console/common/NoxaLanguage.h"
#include "console/widgets/NoxaSheetAlert.h"

namespace console {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

LoginUpdateSheets::LoginUpdateSheets(QWidget* window, std::function<void(bool)> setSignInEnabled)
    : window_(window), setSignInEnabled_(std::move(setSignInEnabled)) {}

void LoginUpdateSheets::showOffer(const std::string& message, const std::string& informative,
                                  const std::vector<std::string>& buttons, std::function<void(int index)> chosen) {
    QStringList titles;
    for (const auto& title : buttons) titles << text(title);
    NoxaSheetAlert::showAlertWithType(0, text(message), text(informative), titles, window_,
                                      [chosen = std::move(chosen)](int response) {
                                          // The alert reports button codes counted from
                                          // kAlertFirstButtonReturn, so subtracting it gives the
                                          // zero-based index into `buttons`; without a callback
                                          // the answer is dropped.
                                          if (chosen) chosen(response - NoxaSheetAlert::kAlertFirstButtonReturn);
                                      });
}

void LoginUpdateSheets::showProgress(int64_t maximum, const std::string& status) {
    // The QPointer turns null if the dialog is destroyed, and a fresh one is made then; otherwise
    // the same dialog is reset to 0 of `maximum` and opened again.
    if (!progress_) progress_ = new DownloadUpdateWindow(window_);
    progress_->specifyProgressBarMinValue(0, maximum, 0);
    progress_->setDownloadStatus(text(status));
    progress_->open();
}

void LoginUpdateSheets::appendToProgress(int64_t count) {
    if (progress_) progress_->appendToProgress(count);
}

void LoginUpdateSheets::setProgressValue(int64_t value) {
    if (progress_) progress_->specifyProgressWithValue(value);
}

void LoginUpdateSheets::setStatus(const std::string& status) {
    if (progress_) progress_->setDownloadStatus(text(status));
}

void LoginUpdateSheets::endSheet() {
    // Only closes the dialog; it survives, and the next showProgress reuses it.
    if (progress_) progress_->close();
}

void LoginUpdateSheets::showFailure(const std::string& message) {
    // No title and a single OK button; nothing is told when it is dismissed.
    NoxaSheetAlert::showAlertWithType(2, QString(), text(message), {text(NoxaLanguage::get("ok"))}, window_, nullptr);
}

void LoginUpdateSheets::setSignInEnabled(bool enabled) {
    if (setSignInEnabled_) setSignInEnabled_(enabled);
}

void LoginUpdateSheets::quitAndRestart(const std::filesystem::path& program) {
    RestartAfterExit::schedule(program);
    // Quitting from a zero-delay timer lets the caller return and the current event finish before
    // the loop stops.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
}

}  // namespace console
