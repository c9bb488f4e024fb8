#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "console/maintenance/LoginUpdateController.h"
#include "console/maintenanceui/DownloadUpdateWindow.h"

namespace console {

// The self-update's windows over the sign-in window: the offer and the
// failure as sheet alerts, the progress as `DownloadUpdateWindow`; the
// restart is left for after this process ends, and the application quits
// on the next turn of the event loop.
//
// Threads: main thread only.
class LoginUpdateSheets final : public LoginUpdateHost {
public:
    // `setSignInEnabled` enables and disables the window's sign-in button.
    LoginUpdateSheets(QWidget* window, std::function<void(bool)> setSignInEnabled);

    void showOffer(const std::string& message, const std::string& informative, const std::vector<std::string>& buttons,
                   std::function<void(int index)> chosen) override;
    void showProgress(int64_t maximum, const std::string& status) override;
    void appendToProgress(int64_t count) override;
    void setProgressValue(int64_t value) override;
    void setStatus(const std::string& status) override;
    void endSheet() override;
    void showFailure(const std::string& text) override;
    void setSignInEnabled(bool enabled) override;
    void quitAndRestart(const std::filesystem::path& program) override;

    DownloadUpdateWindow* downloadUpdateWindow() const { return progress_; }

private:
    QPointer<QWidget> window_;
    std::function<void(bool)> setSignInEnabled_;
    QPointer<DownloadUpdateWindow> progress_;
};

}  // namespace console
