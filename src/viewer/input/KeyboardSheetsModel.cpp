/*
 * Implements the sheet models' decisions. The warning message prefers a set translation over the
 * language text. OK reports the box's answer only when it applies. The shortcuts page address is
 * localized and extended, then checked before it is returned.
 */
#include "viewer/input/KeyboardSheetsModel.h"

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/strings/Util.h"

namespace viewer {

namespace log = noxa::log;

std::string MappingWindowsWarningModel::message(const LanguageTexts& texts) const {
    if (!informativeTextTranslation.empty()) return informativeTextTranslation;
    // Without a lookup function, the language key itself is shown as the message.
    return texts ? texts("WINDOWS_MAPPING_KEYBOARD_WARNING") : "WINDOWS_MAPPING_KEYBOARD_WARNING";
}

MappingWindowsWarningModel::Ok MappingWindowsWarningModel::ok(bool hasDelegate, bool boxTicked) const {
    Ok result;
    // Otherwise dontShowAgain stays empty, and the response keeps its continue default.
    if (hasDelegate && !hideDontShowAgainCb) result.dontShowAgain = boxTicked;
    return result;
}

std::string ShortcutsMessageModel::label(const LanguageTexts& texts) {
    std::string text = texts ? texts("shortcuts_warning_info") : "shortcuts_warning_info";
    noxa::replaceAll(text, "#productname#", "Steerwell");
    return text;
}

std::optional<std::string> ShortcutsMessageModel::pageAddress(const std::string& storedAddress,
                                                               const std::string& language,
                                                               const std::string& version) {
    if (storedAddress.empty()) return std::nullopt;
    log::info("ShortcutsMessageController::openShortcutsPage - URL: {}", storedAddress);
    std::string address = storedAddress;
    // For example, stored "...?l=en&v=" with language "de" and version "7" becomes
    // "...?l=de&v=7&os=mac". The version is appended bare, so the stored address must end where it
    // belongs.
    noxa::replaceAll(address, "l=en", "l=" + language);
    address += version + "&os=mac";
    // The check runs on the edited address, not the stored one.
    if (!noxa::Util::URL_is_valid(address)) {
        log::warning("ShortcutsMessageController::openShortcutsPage - not a web address, not opened");
        return std::nullopt;
    }
    return address;
}

}  // namespace viewer
