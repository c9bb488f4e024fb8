#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

// The picture the viewer's one- and two-button dialogs name for every
// message (`VuDialog`).
inline constexpr const char* kDialogPicture = "IconQuestion.png";

// Answers of the alert sheets: the first and second button.
inline constexpr int64_t kAlertFirstButtonReturn = 1000;
inline constexpr int64_t kAlertSecondButtonReturn = 1001;

// The informative text of an alert: left out when missing or exactly
// empty; a text of blanks is shown as it is.
bool alertShowsInformativeText(const std::optional<std::string>& informativeText);

// The fields of a session error record that its dialog uses.
struct SessionErrorTexts {
    std::string ErrorMsg;
    std::string ErrorOkURL;
    std::string ErrorYesURL;
    std::string ErrorNoURL;
};

// What the session error dialog shows and does, decided from the record
// before it is shown.
class SessionErrorDialogPlan {
public:
    explicit SessionErrorDialogPlan(const SessionErrorTexts& error);

    // The message text, empty when the record's has no content.
    const std::string& message() const { return message_; }
    // Language keys of the buttons, in order.
    const std::vector<std::string>& buttonKeys() const { return buttonKeys_; }
    // The address to open for the sheet's answer, if any. Addresses come
    // from the back end or the agent, so only http and https ones are
    // given out.
    std::optional<std::string> addressForResponse(int64_t response) const;

private:
    std::string message_;
    std::vector<std::string> buttonKeys_;
    std::string firstAddress_;
    std::string secondAddress_;
};

// What the technician is told when a web page was asked for and did not
// open: the session gave no usable address, or no browser took it. The
// texts are language keys with English defaults, looked up by `lookup`
// (key, default).
struct UnopenedPageNotice {
    using Lookup = std::function<std::string(const std::string& key, const std::string& fallback)>;

    std::string message;
    std::string informativeText;
    std::string button;

    // None when `opened`. `address` is the address that was asked for,
    // none when there was none to ask for.
    static std::optional<UnopenedPageNotice> after(const std::optional<std::string>& address, bool opened,
                                                   const Lookup& lookup);
};

// Horizontal origin that centres a button of `buttonWidth` in a window of
// `windowWidth`.
double centredOriginX(double windowWidth, double buttonWidth);

}  // namespace viewer
