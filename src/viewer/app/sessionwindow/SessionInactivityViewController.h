#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;

namespace viewer {

class NoxaButton;

// The window of the inactivity warning: its text and the "ok" and
// "cancel" buttons, as a child window centred over the session window.
// What it says and when it goes is decided by `SessionInactivityWarning`.
//
// Threads: main thread only.
class SessionInactivityViewController final : public QDialog {
public:
    SessionInactivityViewController(QWidget* mainWindow, const std::string& text, const std::string& okTitle,
                                    const std::string& cancelTitle, std::function<void()> onOk,
                                    std::function<void()> onCancel);

    // Attaches the window above the session window, centred on it.
    void ShowWindow();
    void setInformativeText(const std::string& text);

    QLabel* InformativeText() const { return InformativeText_; }
    NoxaButton* OKButton() const { return OKButton_; }
    NoxaButton* CancelBtn() const { return CancelBtn_; }

private:
    QLabel* InformativeText_;
    NoxaButton* OKButton_;
    NoxaButton* CancelBtn_;
};

}  // namespace viewer
