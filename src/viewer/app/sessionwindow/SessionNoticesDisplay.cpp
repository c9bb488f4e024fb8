#include "viewer/app/sessionwindow/SessionNoticesDisplay.h"

#include <QDialog>

#include <utility>

#include "noxautils/files/Bundle.h"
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

// The control-mode sheet's box is hidden, so it tells nothing; the
// controller still hears any answer of that sheet.
class SessionNoticesDisplay::WarningAnswers final : public MappingWindowsWarningDelegate {
public:
    explicit WarningAnswers(std::weak_ptr<ViewerController> controller) : controller_(std::move(controller)) {}

    void receivedDontShowAgain(bool ticked) override {
        if (const auto controller = controller_.lock()) controller->receivedDontShowAgain(ticked);
    }

private:
    const std::weak_ptr<ViewerController> controller_;
};

// Hands the notice sheet's OK to every notice joined in it.
class SessionNoticesDisplay::WarningMessageAnswers final : public NoxaCustomMessageDelegate {
public:
    explicit WarningMessageAnswers(JoinedNotice& notice) : notice_(notice) {}
    void onDidSelectedAffirmativeButton(NoxaCustomMessageController&, bool dontShowAgain) override {
        notice_.answer(dontShowAgain);
    }
    void onDidSelectedNegativeButton(NoxaCustomMessageController&) override {}

private:
    JoinedNotice& notice_;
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
        mappingWarning_->setStyleSheet(kNoticeStyle);
        // A sheet laid out by its layout grows to its wrapped text.
        mappingWarning_->setMinimumWidth(kNoticeWidth);
    }
    return mappingWarning_;
}

void SessionNoticesDisplay::showNotice(const std::string& text, const std::string& buttonTitle,
                                       JoinedNotice::Answer answer) {
    // A notice asked for while the sheet is up joins it.
    if (warningMessage_ && warningMessage_->window()->isVisible() && !joinedNotice_.empty()) {
        joinedNotice_.add(text, std::move(answer));
        warningMessage_->setMessage(joinedNotice_.message());
        return;
    }
    joinedNotice_ = JoinedNotice();
    joinedNotice_.add(text, std::move(answer));
    // The sheet goes before the answers it would tell.
    warningMessage_.reset();
    warningMessageAnswers_ = std::make_unique<WarningMessageAnswers>(joinedNotice_);
    warningMessage_ = std::make_unique<NoxaCustomMessageController>(warningMessageAnswers_.get(), &window_, noticeText);
    warningMessage_->show(joinedNotice_.message(), buttonTitle);
    warningMessage_->window()->setStyleSheet(kNoticeStyle);
}

void SessionNoticesDisplay::showKeyboardMappingWarning() {
    showNotice(noticeText("WINDOWS_MAPPING_KEYBOARD_WARNING"), noticeText("notice_continue"),
               [controller = controller_](bool dontShowAgain) {
                   if (const auto held = controller.lock()) held->receivedDontShowAgain(dontShowAgain);
               });
}

void SessionNoticesDisplay::showControlModePermissionWarning() {
    // The sheet is shared with the mapping warning: its text and box are
    // set for this use each time. The display server decides whether the
    // keyboard can be taken, so there is no settings page to open after it.
    // It answers the technician's click at once, whatever else is open.
    auto* sheet = warningSheet();
    sheet->setInformativeTextTranslation(VuLanguage::get("viewer.controlmode.nopermissionwarning"));
    sheet->setHideDontShowAgainCb(true);
    sheet->beginSheet();
    sheet->adjustSize();
}

void SessionNoticesDisplay::showWarningMessage(const std::string& text, const std::string& okTitle,
                                               std::function<void(bool)> onOk) {
    showNotice(text, okTitle, std::move(onOk));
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
