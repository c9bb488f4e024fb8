#include "viewer/input/KeyboardSheetsModel.h"

#include <algorithm>
#include <cctype>

#include "noxautils/log/Log.h"

namespace viewer {

namespace log = noxa::log;

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string MappingWindowsWarningModel::message(const LanguageTexts& texts) const {
    if (!informativeTextTranslation.empty()) return informativeTextTranslation;
    return texts ? texts("WINDOWS_MAPPING_KEYBOARD_WARNING") : "WINDOWS_MAPPING_KEYBOARD_WARNING";
}

MappingWindowsWarningModel::Ok MappingWindowsWarningModel::ok(bool hasDelegate, bool boxTicked) const {
    Ok result;
    if (hasDelegate && !hideDontShowAgainCb) result.dontShowAgain = boxTicked;
    return result;
}

std::string ShortcutsMessageModel::label(const LanguageTexts& texts) {
    std::string text = texts ? texts("shortcuts_warning_info") : "shortcuts_warning_info";
    replaceAll(text, "#productname#", "Steerwell");
    return text;
}

std::optional<std::string> ShortcutsMessageModel::pageAddress(const std::string& storedAddress,
                                                               const std::string& language,
                                                               const std::string& version) {
    if (storedAddress.empty()) return std::nullopt;
    log::info("ShortcutsMessageController::openShortcutsPage - URL: {}", storedAddress);
    std::string address = storedAddress;
    replaceAll(address, "l=en", "l=" + language);
    address += version + "&os=mac";
    if (!isWebAddress(address)) {
        log::warning("ShortcutsMessageController::openShortcutsPage - not a web address, not opened");
        return std::nullopt;
    }
    return address;
}

bool isWebAddress(const std::string& address) {
    std::string scheme = address.substr(0, address.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https") return false;
    // An authority must follow: "http:foo" names no host.
    return address.compare(scheme.size(), 3, "://") == 0 && address.size() > scheme.size() + 3;
}

}  // namespace viewer
