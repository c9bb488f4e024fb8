/*
 * Builds and reads the new-session request. requestQueueType and btaction turn the picked
 * destination into the request's queue code, and requestFields assembles the form's fields, adding
 * expirationParams for a calling card. readAnswer turns the server's reply into a
 * NewSessionOutcome. panelTexts and mailLink prepare what the result panel shows and what it
 * mails. Queue codes here are 1 to 4, with 0 as the default.
 */
#include "console/requests/NewSessionModel.h"

#include <ctime>

#include "console/backend/ComServerAnswer.h"
#include "console/backend/VornRequestCommunicationRoutines.h"
#include "console/common/NoxaLanguage.h"
#include "console/requests/VornRequestData.h"
#include "console/signin/SignInBrowser.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/dates/DateFormatter.h"

namespace console {

namespace {

// Visible means any character outside the six ASCII white-space characters; an empty view has
// none.
bool hasVisibleText(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") != std::string_view::npos; }

std::string replaced(std::string text, std::string_view what, std::string_view with) {
    // The next search starts after the inserted text, so a replacement that contains `what` is not
    // replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// An answer URL that isBrowsableURL rejects becomes empty rather than being passed on.
std::string browsableOrEmpty(std::string url) { return isBrowsableURL(url) ? url : std::string(); }

}  // namespace

unsigned NewSessionModel::requestQueueType(const std::optional<QueueChoice>& choice) {
    // No choice gives 0, which btaction sends as "DEFAULT".
    if (!choice) return 0;
    switch (choice->destinationType) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        // Destination type 2 with a non-empty identifier gives 4 ("TOTECH"); without one it gives
        // 3, which is sent as "PRIVATE".
        return choice->identifier && !choice->identifier->empty() ? 4 : 3;
    default:
        return 0;
    }
}

std::string NewSessionModel::btaction(unsigned queueType) {
    switch (queueType) {
    case 1:
        return "GLOBAL";
    case 2:
        return "TODEP";
    case 3:
        return "PRIVATE";
    case 4:
        return "TOTECH";
    default:
        return "DEFAULT";
    }
}

std::map<std::string, std::string> NewSessionModel::expirationParams(const CallingCardOptions& options) {
    std::string expiration;
    // An unset or invalid day leaves expiration_date empty, but the key is still sent.
    if (options.expirationDay && options.expirationDay->ok()) {
        std::tm local{};
        // std::tm counts years from 1900 and months from 0, so both are shifted; the time of day
        // is left at local midnight.
        local.tm_year = int(options.expirationDay->year()) - 1900;
        local.tm_mon = int(unsigned(options.expirationDay->month())) - 1;
        local.tm_mday = int(unsigned(options.expirationDay->day()));
        // -1 lets mktime decide whether daylight saving applies on that day.
        local.tm_isdst = -1;
        const std::time_t start = std::mktime(&local);
        // mktime returns -1 for a date it cannot represent, and the expiration then stays empty.
        if (start != std::time_t(-1)) {
            expiration = noxa::DateFormatter::jsonFormatter().format(std::chrono::system_clock::from_time_t(start));
        }
    }
    return {{"never_expires", options.neverExpires ? "1" : "0"},
            {"expiration_date", expiration},
            {"unlimited_support_time", options.unlimitedSupportTime ? "1" : "0"},
            {"support_time", std::to_string(requestIntegerValue(options.supportTimeText))},
            {"support_time_unit", std::to_string(options.supportTimeUnit)}};
}

std::map<std::string, std::string> NewSessionModel::requestFields(const NewSessionCustomer& customer, unsigned queueType,
                                                                  const std::optional<std::string>& queueId,
                                                                  const std::optional<CallingCardOptions>& callingCard,
                                                                  const std::string& language) {
    // Every request carries action, version and lang; the other fields are added only when they
    // apply.
    std::map<std::string, std::string> fields{{"action", kAction}, {"version", kVersion}, {"lang", language}};
    const auto addWithContent = [&](const char* name, const std::string& value) {
        // A field of white space alone is left out; a kept value is sent untrimmed.
        if (hasVisibleText(value)) fields[name] = value;
    };
    addWithContent("app_customer_name", customer.name);
    addWithContent("app_customer_email", customer.email);
    addWithContent("app_customer_number", customer.number);
    addWithContent("app_problem_descr", customer.description);
    fields["btaction"] = btaction(queueType);
    // queueId is sent only with the department (2) and technician (4) codes and is ignored for the
    // others.
    if (queueId && queueType == 2) fields["dep"] = *queueId;
    if (queueId && queueType == 4) fields["direct_tech"] = *queueId;
    // None of the five expiration keys is set before this, so merge moves all of them.
    if (callingCard) fields.merge(expirationParams(*callingCard));
    fields["is_calling_card"] = callingCard ? "1" : "0";
    return fields;
}

NewSessionOutcome NewSessionModel::readAnswer(std::string_view answer, bool callingCard,
                                              const std::string& pinEntryAddress) {
    NewSessionOutcome outcome;
    outcome.callingCard = callingCard;
    // An empty answer created nothing the technician could hand on.
    if (!hasVisibleText(answer)) return outcome;
    const std::string retcode = responseWithVariableValue(answer, "retcode");
    if (retcode == kSuccessRetcode) {
        outcome.kind = NewSessionOutcome::Kind::Result;
        const std::string pin = responseWithVariableValue(answer, "pinnr");
        std::string link = responseWithVariableValue(answer, "link");
        // A missing or blank link falls back to the PIN entry address passed in.
        if (!hasVisibleText(link)) link = pinEntryAddress;
        if (callingCard) {
            // For a calling card, a "callingcardcode" that is present wins even when empty, and
            // the reset below then clears it; otherwise the PIN is used. "pinpageurl" takes
            // precedence over the link in the same way.
            outcome.code = responseHasVariable(answer, "callingcardcode")
                               ? responseWithVariableValue(answer, "callingcardcode")
                               : pin;
            outcome.link = responseHasVariable(answer, "pinpageurl") ? responseWithVariableValue(answer, "pinpageurl")
                                                                      : link;
        } else if (hasVisibleText(pin)) {
            outcome.code = pin;
            outcome.link = link;
        }
        // The panel needs both texts.
        if (outcome.code && outcome.code->empty()) outcome.code.reset();
        if (outcome.link && outcome.link->empty()) outcome.link.reset();
        // The template fields are read only when "template" has visible text, and they are taken
        // as sent.
        if (hasVisibleText(responseWithVariableValue(answer, "template"))) {
            outcome.hasTemplate = true;
            outcome.templateTo = responseWithVariableValue(answer, "to");
            outcome.templateBody = responseWithVariableValue(answer, "body");
            outcome.templateSubject = responseWithVariableValue(answer, "subject");
        }
    } else if (retcode == "0x8FFFFFFE") {
        outcome.kind = NewSessionOutcome::Kind::ErrorWithDetails;
        outcome.errorMessage = responseWithVariableValue(answer, "errormsg");
        outcome.choice = responseWithVariableValue(answer, "errortype") == "2";
        outcome.yesURL = browsableOrEmpty(responseWithVariableValue(answer, "erroryesurl"));
        if (outcome.choice) outcome.noURL = browsableOrEmpty(responseWithVariableValue(answer, "errornourl"));
    } else {
        // Any other retcode gives GenericError with no details.
        outcome.kind = NewSessionOutcome::Kind::GenericError;
    }
    return outcome;
}

NewSessionPanelTexts NewSessionModel::panelTexts(bool callingCard, const std::string& pinEntryAddress) {
    const auto t = [](const char* key) { return NoxaLocalizedString(key); };
    const char* code = callingCard ? "NEW_SESSION_STEP2_LBL_PIN_CODE_CALLING_CARD" : "NEW_SESSION_STEP2_LBL_PIN_CODE_NEW_SESSION";
    const char* link = callingCard ? "NEW_SESSION_STEP2_LBL_CALLING_CARD_LINK" : "NEW_SESSION_STEP2_LBL_SUPPORT_LINK";
    NewSessionPanelTexts texts;
    texts.title = t(callingCard ? "NEW_SESSION_STEP2_TITLE_CALLING_CARD_MODE" : "NEW_SESSION_STEP2_TITLE_NEW_SESSION_MODE");
    texts.option1Title = t("NEW_SESSION_STEP2_LBL_OPTION_1") + t(code);
    texts.option2Title = t("NEW_SESSION_STEP2_LBL_OPTION_2") + " " + t(link);
    // Both modes use the new-session PIN message, with "%@" filled by the PIN entry address.
    texts.option1Description = substitute(t("NEW_SESSION_STEP2_LBL_PIN_CODE_MSG_NEW_SESSION"), "%@", pinEntryAddress);
    texts.option2Description =
        t(callingCard ? "NEW_SESSION_STEP2_LBL_CALLING_CARD_EMAIL_LINK_MSG" : "NEW_SESSION_STEP2_LBL_EMAIL_LINK_MSG");
    texts.option1Result = t(code);
    texts.option2Result = t(link);
    return texts;
}

std::string NewSessionModel::mailLink(const std::string& to, const std::string& subject, const std::string& body) {
    // The back end writes line feeds as "%0A" and may write blanks as
    // "%20"; both become the characters again before each value is
    // encoded as a whole.
    const auto value = [](const std::string& text) {
        // For "a%0Ab" the value becomes "a\nb" first and is then encoded as one piece.
        return encodeQueryValue(replaced(replaced(text, "%0A", "\n"), "%20", " "));
    };
    // The recipient, subject and body are each encoded separately before being joined with the
    // fixed separators.
    return "mailto:" + value(to) + "?subject=" + value(subject) + "&body=" + value(body);
}

std::string NewSessionModel::pinEntryAddress() {
    // Read from the shared configuration on every call.
    return noxa::Configuration::shared().get("console.pin_entry_address");
}

}  // namespace console
