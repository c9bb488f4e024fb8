/*
 * Runs the session window's start-up notices as a series whose position is `warningType_`.
 * `showNext` tries the notice at the current position and stops once one is shown; otherwise it
 * advances and queues itself again through `peers_.later`. A shown notice's OK callback moves the
 * position on. The "don't show again" value is stored only for the latest notice, which is matched
 * through the `warningMessage_` counter.
 */
#include "viewer/app/sessionwindow/StartupNotices.h"

#include <utility>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/input/KeyboardSheetsModel.h"

namespace viewer {

namespace log = noxa::log;

StartupNotices::StartupNotices(Peers peers) : peers_(std::move(peers)) {}

void StartupNotices::showNext() {
    const bool isQUIL = peers_.isBackgroundSession();
    // Trace for a foreground session whose Option-key setting is stored as true: position 0 skips,
    // 1 is suppressed, 2 skips because only a background session gets the shortcuts help, and the
    // call at 3 falls to default and stops.
    switch (warningType_) {
        case kQuilWarning:
            log::info("ViewerController::showNextWarning - QUIL Session - {}", isQUIL ? 1 : 0);
            if (isQUIL) {
                peers_.disableMonitorsAndChat();
                if (showQUILWarning()) return;
            }
            break;
        case kOptionKeyInfo:
            if (showOptionKeyInfo()) return;
            break;
        case kShortcutsHelp:
            if (isQUIL && showShortcutsMessage()) return;
            break;
        default:
            break;
    }
    // Once the position has reached the end it is never increased past it.
    if (warningType_ >= kWarningsDone) return;
    ++warningType_;
    // The next notice is decided once the current event has been handled.
    peers_.later([this] { showNext(); });
}

bool StartupNotices::showQUILWarning() {
    warningType_ = kQuilWarning;
    return showWarningMessage(VuLanguage::get("QUIL.Warning.Message"), ConfigFileModel::kQuilWarningDontShow);
}

bool StartupNotices::showOptionKeyInfo() {
    warningType_ = kOptionKeyInfo;
    return showWarningMessage(VuLanguage::get("OPTION_KEY_INFO"), ConfigFileModel::kOptionKeyInfoShowAgain);
}

bool StartupNotices::showWarningMessage(const std::string& text, const std::string& settingsKey) {
    const std::string stored = peers_.setting(settingsKey);
    if (noxa::hasContent(stored) && ConfigFileModel::settingIsTrue(stored)) return false;
    log::info("ViewerController::showWarningMessage - Showing Option Key Info message...");
    // Each shown notice gets a fresh number, so an OK from an earlier notice no longer matches
    // `warningMessage_`.
    const uint64_t message = ++warningMessage_;
    peers_.showNotice(text, [this, message](bool dontShowAgain) { onDidSelectedAffirmativeButton(message, dontShowAgain); });
    return true;
}

void StartupNotices::onDidSelectedAffirmativeButton(uint64_t message, bool dontShowAgain) {
    // The setting key is chosen from the current position, not from the notice that was clicked.
    if (message == warningMessage_) {
        const std::string value = dontShowAgain ? "1" : "0";
        if (warningType_ == kQuilWarning) peers_.saveSetting(ConfigFileModel::kQuilWarningDontShow, value);
        if (warningType_ == kOptionKeyInfo) peers_.saveSetting(ConfigFileModel::kOptionKeyInfoShowAgain, value);
    }
    ++warningType_;
}

bool StartupNotices::showShortcutsMessage() {
    if (ShortcutsMessageModel::shouldShow(peers_.setting(ShortcutsMessageModel::kShowKey))) peers_.showShortcutsHelp();
    return true;
}

}  // namespace viewer
