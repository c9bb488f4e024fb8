#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "viewer/app/sessionwindow/JoinedNotice.h"
#include "viewer/app/sessionwindow/ViewerController.h"

class QDialog;
class QWidget;

namespace viewer {

class MappingWindowsWarningController;
class NoxaCustomMessageController;
class NoxaWindowController;
class SessionInactivityViewController;
class ShortcutsMessageController;

// The session window's notices over it: the start-up notices and the
// Windows keyboard-mapping warning (one sheet, see `JoinedNotice`), the
// control-mode permission sheet, the shortcuts help, the inactivity
// warning and the end-of-session survey. Each is made on first use,
// parented to the window, and kept as long as the controller's rules say;
// the answers go back to the controller.
//
// Threads: main thread only.
class SessionNoticesDisplay {
public:
    using SurveyWindowMaker = viewer::SurveyWindowMaker;
    static void setSurveyWindowMaker(SurveyWindowMaker maker);

    SessionNoticesDisplay(QWidget& window, std::weak_ptr<ViewerController> controller);
    ~SessionNoticesDisplay();
    SessionNoticesDisplay(const SessionNoticesDisplay&) = delete;
    SessionNoticesDisplay& operator=(const SessionNoticesDisplay&) = delete;

    void showKeyboardMappingWarning();
    void showControlModePermissionWarning();
    void showWarningMessage(const std::string& text, const std::string& okTitle, std::function<void(bool)> onOk);
    void showShortcutsMessage(const std::string& helpPageURL);
    void showViewerShortcuts(const std::string& helpPageURL);
    void showInactivityWarning(const std::string& text, const std::string& okTitle, const std::string& cancelTitle,
                               std::function<void()> onOk, std::function<void()> onCancel);
    void setInactivityWarningText(const std::string& text);
    void dismissInactivityWarning();
    bool openSurveyWindow(const std::string& url, double width, double height,
                          ViewerController::View::SurveyWindowEvents events);
    // The survey's page goes while the window is still whole.
    void closeSurveyWindow() { surveyWindow_.reset(); }

    MappingWindowsWarningController* mappingWarning() const { return mappingWarning_; }
    SessionInactivityViewController* inactivityWarning() const { return inactivityWarning_; }
    NoxaCustomMessageController* warningMessage() const { return warningMessage_.get(); }
    ShortcutsMessageController* shortcutsMessage() const { return shortcutsMessage_; }
    NoxaWindowController* surveyWindow() const { return surveyWindow_.get(); }

private:
    class WarningAnswers;
    class WarningMessageAnswers;
    // The control-mode sheet, made on first use.
    MappingWindowsWarningController* warningSheet();
    // Shows the notice in the notice sheet, or joins it to the one up.
    void showNotice(const std::string& text, const std::string& buttonTitle, JoinedNotice::Answer answer);
    // The shortcuts help, made on first use and kept for the session.
    ShortcutsMessageController* shortcutsMessageWindow(const std::string& helpPageURL);

    QWidget& window_;
    const std::weak_ptr<ViewerController> controller_;
    std::unique_ptr<WarningAnswers> warningAnswers_;
    MappingWindowsWarningController* mappingWarning_ = nullptr;
    QPointer<SessionInactivityViewController> inactivityWarning_;
    // The notices the notice sheet shows; its answers object tells them.
    JoinedNotice joinedNotice_;
    std::unique_ptr<WarningMessageAnswers> warningMessageAnswers_;
    std::unique_ptr<NoxaCustomMessageController> warningMessage_;
    // The survey at the end of the session, kept until the process ends.
    std::shared_ptr<NoxaWindowController> surveyWindow_;
    QPointer<ShortcutsMessageController> shortcutsMessage_;
};

}  // namespace viewer
