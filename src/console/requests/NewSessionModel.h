#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The queue a new session goes to, as the queue popup answered it:
// destination type 0 the global queue, 1 a department, 2 a technician (no
// identifier: the signed-in one).
struct QueueChoice {
    unsigned destinationType = 0;
    std::optional<std::string> identifier;
    std::string name;
};

// The calling-card options of the form.
struct CallingCardOptions {
    bool neverExpires = true;
    // The chosen expiry day; none when no day was chosen.
    std::optional<std::chrono::year_month_day> expirationDay;
    bool unlimitedSupportTime = true;
    std::string supportTimeText;
    // 0 minutes, 1 hours, 2 days.
    int supportTimeUnit = 0;
};

// The customer's fields of the form, as typed.
struct NewSessionCustomer {
    std::string name;
    std::string email;
    std::string number;
    std::string description;
};

// What the form does with the back end's answer.
struct NewSessionOutcome {
    enum class Kind {
        // Success: the result panel when `code` and `link` are set, else
        // the panel stays hidden.
        Result,
        // The back end's own message, with addresses for its buttons.
        ErrorWithDetails,
        // An empty answer, any other return code (or a failed call): the
        // session was not created, and the technician is told so.
        GenericError,
    };
    Kind kind = Kind::GenericError;
    bool callingCard = false;
    std::optional<std::string> code;
    std::optional<std::string> link;
    // The e-mail template, when the answer carries one.
    bool hasTemplate = false;
    std::string templateTo;
    std::string templateSubject;
    std::string templateBody;
    // ErrorWithDetails: the message; with `choice` two buttons (yes opens
    // `yesURL`, no `noURL`), else one whose closing opens `yesURL`. Only
    // http and https addresses are kept; others are empty.
    std::string errorMessage;
    bool choice = false;
    std::string yesURL;
    std::string noURL;
};

// The texts of the result panel, in the current language.
struct NewSessionPanelTexts {
    std::string title;
    std::string option1Title;
    std::string option1Description;
    std::string option1Result;
    std::string option2Title;
    std::string option2Description;
    std::string option2Result;
};

// The decisions of the new-session form without a window: the queue type
// and the fields of the "0x00000030" request, the reading of its answer,
// the result panel's texts and the e-mail link.
class NewSessionModel {
public:
    static constexpr const char* kAction = "0x00000030";
    static constexpr const char* kVersion = "6.18.16";

    // The request's queue type: none chosen 0 "DEFAULT"; the global queue 1
    // "GLOBAL"; a department 2 "TODEP"; a technician with an identifier 4
    // "TOTECH"; the technician's own queue (no identifier) 3 "PRIVATE".
    static unsigned requestQueueType(const std::optional<QueueChoice>& choice);
    static std::string btaction(unsigned queueType);

    // The five calling-card fields; the expiry day's local start in GMT.
    static std::map<std::string, std::string> expirationParams(const CallingCardOptions& options);

    // The form fields of the request, without the session data's.
    static std::map<std::string, std::string> requestFields(const NewSessionCustomer& customer, unsigned queueType,
                                                            const std::optional<std::string>& queueId,
                                                            const std::optional<CallingCardOptions>& callingCard,
                                                            const std::string& language);

    // `pinEntryAddress` stands in for a missing link.
    static NewSessionOutcome readAnswer(std::string_view answer, bool callingCard,
                                        const std::string& pinEntryAddress);

    static NewSessionPanelTexts panelTexts(bool callingCard, const std::string& pinEntryAddress);

    // "mailto:" with each value percent-encoded as a value, so that the
    // template's text never adds a field.
    static std::string mailLink(const std::string& to, const std::string& subject, const std::string& body);

    // The configured address at which a customer types a PIN.
    static std::string pinEntryAddress();
};

}  // namespace console
