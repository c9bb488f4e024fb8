#include "viewer/app/sessionwindow/SessionNoticesDisplay.h"

#include <QDialog>

#include <utility>

#include "noxautils/files/Bundle.h"
#include "platform/MainQueue.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/app/sessionwindow/SessionInactivityViewController.h"
#include "viewer/screenui/MappingWindowsWarningController.h"
#include "viewer/screenui/ShortcutsMessageController.h"
#include "viewer/webui/NoxaWindowManager.h"
#include "viewer/widgets/NoxaCustomMessageController.h"

namespace viewer {

namespace {

SessionNoticesDisplay::SurveyWindowMaker& surveyWindowMaker() {
    static SessionNoticesDisplay::SurveyWindowMaker maker;
    return maker;
}

std::string noticeText(const std::string& key) { return VuLanguage::get(key); }

// Every notice sheet in one look: the light sheet and a blue default button.
constexpr int kNoticeWidth = 420;
constexpr const char* kNoticeStyle =
    "QDialog { background-color: #F5F8FB; }"
    "QPushButton { min-width: 80px; min-height: 24px; }"
    "QPushButton:default { background-color: #1F8AD2; color: white; border: none; border-radius: 3px; }";

}  // namespace

// The mapping warning's "don't show again", for the controller.
class SessionNoticesDisplay::WarningAnswers final : public MappingWindowsWarningDelegate {
public:
    explicit WarningAnswers(std::weak_ptr<ViewerController> controller) : controller_(std::move(controller)) {}

    void receivedDontShowAgain(bool ticked) override {
        if (const auto controller = controller_.lock()) controller->receivedDontShowAgain(ticked);
    }

private:
    const std::weak_ptr<ViewerController> controller_;
};

// Hands a start-up notice's OK to the controller's answer.
class SessionNoticesDisplay::WarningMessageAnswers final : public NoxaCustomMessageDelegate {
public:
    explicit WarningMessageAnswers(std::function<void(bool)> onOk) : onOk_(std::move(onOk)) {}
    void onDidSelectedAffirmativeButton(NoxaCustomMessageController&, bool dontShowAgain) override {
        if (onOk_) onOk_(dontShowAgain);
    }
    void onDidSelectedNegativeButton(NoxaCustomMessageController&) override {}

private:
    const std::function<void(bool)> onOk_;
};

void SessionNoticesDisplay::setSurveyWindowMaker(SurveyWindowMaker maker) { surveyWindowMaker() = std::move(maker); }

SessionNoticesDisplay::SessionNoticesDisplay(QWidget& window, std::weak_ptr<ViewerController> controller)
    : window_(window), controller_(controller), warningAnswers_(std::make_unique<WarningAnswers>(controller)) {}

SessionNoticesDisplay::~SessionNoticesDisplay() {
    surveyWindow_.reset();
    // The sheet would tell the gone answers object.
    delete mappingWarning_;
}

MappingWindowsWarningController* SessionNoticesDisplay::warningSheet() {
    if (!mappingWarning_) {
        mappingWarning_ = new MappingWindowsWarningController(warningAnswers_.get(), noticeText, &window_);
    }
    return mappingWarning_;
}

void SessionNoticesDisplay::oneAtATime(std::function<QDialog*()> show) {
    if (openNotice_ && openNotice_->isVisible()) {
        waitingNotices_.push_back(std::move(show));
        return;
    }
    QDialog* sheet = show();
    openNotice_ = sheet;
    if (sheet == nullptr) return;
    sheet->setStyleSheet(kNoticeStyle);
    // A sheet laid out by its layout grows to its wrapped text.
    if (sheet->layout() != nullptr) {
        sheet->setMinimumWidth(kNoticeWidth);
        sheet->adjustSize();
    }
    QObject::connect(sheet, &QDialog::finished, sheet, [this, sheet] {
        if (openNotice_ != sheet) return;
        openNotice_ = nullptr;
        // After the closing sheet's own handlers have run, while the
        // window lives.
        if (!platform::MainQueue::installed()) {
            showWaiting();
            return;
        }
        platform::MainQueue::shared().async([this, window = QPointer<QWidget>(&window_)] {
            if (window) showWaiting();
        });
    });
}

void SessionNoticesDisplay::showWaiting() {
    if (waitingNotices_.empty() || (openNotice_ && openNotice_->isVisible())) return;
    auto show = std::move(waitingNotices_.front());
    waitingNotices_.pop_front();
    oneAtATime(std::move(show));
}

void SessionNoticesDisplay::showKeyboardMappingWarning() {
    oneAtATime([this]() -> QDialog* {
        auto* sheet = warningSheet();
        sheet->setInformativeTextTranslation({});
        sheet->setHideDontShowAgainCb(false);
        sheet->beginSheet();
        return sheet;
    });
}

void SessionNoticesDisplay::showControlModePermissionWarning() {
    // The sheet is shared with the mapping warning: its text and box are
    // set for this use each time. The display server decides whether the
    // keyboard can be taken, so there is no settings page to open after it.
    // It answers the technician's click at once, whatever else is open.
    auto* sheet = warningSheet();
    sheet->setStyleSheet(kNoticeStyle);
    sheet->setInformativeTextTranslation(VuLanguage::get("viewer.controlmode.nopermissionwarning"));
    sheet->setHideDontShowAgainCb(true);
    sheet->beginSheet();
}

void SessionNoticesDisplay::showWarningMessage(const std::string& text, const std::string& okTitle,
                                               std::function<void(bool)> onOk) {
    oneAtATime([this, text, okTitle, onOk = std::move(onOk)]() mutable -> QDialog* {
        // The sheet goes before the answers it would tell.
        warningMessage_.reset();
        warningMessageAnswers_ = std::make_unique<WarningMessageAnswers>(std::move(onOk));
        warningMessage_ =
            std::make_unique<NoxaCustomMessageController>(warningMessageAnswers_.get(), &window_, noticeText);
        warningMessage_->show(text, okTitle);
        return warningMessage_->window();
    });
}

void SessionNoticesDisplay::showShortcutsMessage(const std::string& helpPageURL) {
    shortcutsMessageWindow(helpPageURL)->beginSheet();
}

void SessionNoticesDisplay::showViewerShortcuts(const std::string& helpPageURL) {
    shortcutsMessageWindow(helpPageURL)->openShortcutsPage();
}

ShortcutsMessageController* SessionNoticesDisplay::shortcutsMessageWindow(const std::string& helpPageURL) {
    if (!shortcutsMessage_) {
        ShortcutsMessageController::Services services;
        services.texts = noticeText;
        services.handleViewerSettingsSave = [controller = controller_](const std::string& key,
                                                                       const std::string& value) {
            if (const auto held = controller.lock()) held->handleViewerSettingsSave(key, value);
        };
        services.language = VuLanguage::GetLanguage();
        services.version = noxa::Bundle::appVersion();
        shortcutsMessage_ = new ShortcutsMessageController(helpPageURL, std::move(services), &window_);
    }
    return shortcutsMessage_;
}

void SessionNoticesDisplay::showInactivityWarning(const std::string& text, const std::string& okTitle,
                                                  const std::string& cancelTitle, std::function<void()> onOk,
                                                  std::function<void()> onCancel) {
    dismissInactivityWarning();
    inactivityWarning_ = new SessionInactivityViewController(&window_, text, okTitle, cancelTitle, std::move(onOk),
                                                             std::move(onCancel));
    inactivityWarning_->ShowWindow();
}

void SessionNoticesDisplay::setInactivityWarningText(const std::string& text) {
    if (inactivityWarning_) inactivityWarning_->setInformativeText(text);
}

void SessionNoticesDisplay::dismissInactivityWarning() {
    if (!inactivityWarning_) return;
    // Hidden, not closed: closing would count as the technician's
    // "cancel". Deleted later, as this may run from its own button.
    inactivityWarning_->hide();
    inactivityWarning_->deleteLater();
    inactivityWarning_ = nullptr;
}

bool SessionNoticesDisplay::openSurveyWindow(const std::string& url, double width, double height,
                                             ViewerController::View::SurveyWindowEvents events) {
    const auto& maker = surveyWindowMaker();
    if (!maker) return false;
    auto survey = maker(url, width, height, std::move(events));
    if (!survey) return false;
    surveyWindow_ = std::move(survey);
    return true;
}

}  // namespace viewer
