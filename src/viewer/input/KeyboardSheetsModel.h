#pragma once

#include <functional>
#include <optional>
#include <string>

namespace viewer {

// Looks up a language key.
using LanguageTexts = std::function<std::string(const std::string& key)>;

// The decisions of the keyboard-mapping warning sheet, which also serves
// as the request for the permission that control mode needs (another text,
// no do-not-show-again box).
struct MappingWindowsWarningModel {
    // How the sheet ends.
    static constexpr int kContinueResponse = -1002;
    static constexpr int kStopResponse = -1000;
    // The preference the session window keeps the box's answer in.
    static constexpr const char* kDontShowKey = "windows_keyboard_mapping_dont_show";

    bool hideDontShowAgainCb = false;
    // Shown instead of the default message when it has content.
    std::string informativeTextTranslation;

    std::string message(const LanguageTexts& texts) const;

    // What OK does: the sheet's response, and the answer the delegate is
    // told (none when there is no delegate or the box is hidden).
    struct Ok {
        int response = kContinueResponse;
        std::optional<bool> dontShowAgain;
    };
    Ok ok(bool hasDelegate, bool boxTicked) const;
};

// The decisions of the keyboard-shortcuts sheet.
struct ShortcutsMessageModel {
    // The preference that says whether the sheet is shown ("1") or not.
    static constexpr const char* kShowKey = "showshortcuthelpinitialmessage";

    // The sheet's text: the language text with the product's name in.
    static std::string label(const LanguageTexts& texts);
    // The preference's value after OK ("0" when the box is ticked, "1"
    // otherwise) and after Cancel ("0").
    static std::string valueAfterOk(bool boxTicked) { return boxTicked ? "0" : "1"; }
    static std::string valueAfterCancel() { return "0"; }
    // Whether the sheet is shown for the stored value (empty counts as
    // "1").
    static bool shouldShow(const std::string& storedValue) { return storedValue.empty() || storedValue == "1"; }
    // The address of the online shortcuts page in the interface language:
    // every "l=en" becomes "l=<language>", then the version and "&os=mac"
    // are appended. Nothing when the stored address is empty or the result
    // does not begin with "http://" or "https://".
    static std::optional<std::string> pageAddress(const std::string& storedAddress, const std::string& language,
                                                  const std::string& version);
};

}  // namespace viewer
