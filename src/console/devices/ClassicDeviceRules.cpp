/*
 * Holds the classic list's stateless rules. These cover which menu entries a target and the
 * technician's permissions allow, the stored hide-offline choice, and whether a move keeps the
 * group tree free of cycles. They also build dialog and detail-panel texts and run the add-device
 * flow. That flow checks the form with classicAddDeviceError, builds the request with
 * classicAddDeviceParameters, reads the XML reply with readClassicAddDeviceAnswer, and can turn
 * the reply's subject and body into a mail link. Texts come from NoxaLocalizedString, so they
 * follow the current console language.
 */
#include "console/devices/ClassicDeviceRules.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "console/common/NoxaLanguage.h"
#include "console/signin/SignInBrowser.h"
#include "console/signin/TechPermission.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/UserDefaults.h"

namespace console {

namespace {

constexpr const char* kProductName = "Quenda Steerwell";

// A missing field shows as a single space instead of an empty text.
std::string orSpace(const OptionalText& text) { return text ? *text : std::string(" "); }

// Only spaces and tabs are trimmed, from both ends: "  a b\t" gives "a b", and a text of blanks
// only gives "".
std::string trimmedBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::tm localDay(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r fills the given tm in the local time zone instead of returning the shared static
    // buffer that localtime uses.
    localtime_r(&seconds, &local);
    return local;
}

// A picker's moment before now is refused, even when its day is today.
bool dayIsPast(std::chrono::system_clock::time_point when, std::chrono::system_clock::time_point now) {
    // Compares the exact moment, not the calendar day.
    return when < now;
}

}  // namespace

// Fields not set here keep ClassicMenuState's defaults.
ClassicMenuState checkMenuPermissions(ClassicMenuTarget target, int32_t status, const TechPermission& permissions) {
    ClassicMenuState state;
    switch (target) {
        case ClassicMenuTarget::device:
            state.newGroup = permissions.ComputerAdd;
            state.remove = permissions.ComputerDelete;
            state.rename = permissions.ComputerEdit;
            state.moveTo = permissions.ComputerMove;
            // Wake-on-LAN is offered for every device regardless of permissions; restarting the
            // remote service only for status 1.
            state.wakeOnLan = true;
            state.restartRemoteService = status == 1;
            break;
        case ClassicMenuTarget::group:
            state.newGroup = permissions.GroupAdd;
            state.remove = permissions.GroupDelete;
            state.rename = permissions.GroupEdit;
            state.moveTo = permissions.GroupMove;
            break;
        case ClassicMenuTarget::emptyArea:
            // The empty area's menu ignores the permissions.
            state.newGroup = true;
            state.refresh = true;
            break;
    }
    return state;
}

bool isHideComputersSelected(platform::UserDefaults& defaults) {
    // Writes false when the key is absent, so the setting is stored from its first read on.
    if (!defaults.contains(kHideOfflineComputersKey)) defaults.set(kHideOfflineComputersKey, false);
    return defaults.boolean(kHideOfflineComputersKey);
}

void setIsHideComputersSelected(platform::UserDefaults& defaults, bool hide) {
    defaults.set(kHideOfflineComputersKey, hide);
}

std::vector<std::shared_ptr<NoxaServerBase>> withoutOfflineDevices(std::vector<std::shared_ptr<NoxaServerBase>> rows) {
    std::erase_if(rows, [](const std::shared_ptr<NoxaServerBase>& row) {
        const auto* computer = dynamic_cast<const Computer*>(row.get());
        // Only devices with status 0 are removed; groups and other rows stay.
        return computer && computer->status() == 0;
    });
    return rows;
}

bool moveTargetAllowed(const NoxaServerBase& element, const ComputerGroup& target) {
    const auto* group = dynamic_cast<const ComputerGroup*>(&element);
    // Only a group can create a cycle; any other element may be moved anywhere.
    if (!group) return true;
    // The target's path from the root holds the group when the target is
    // the group itself or lies below it.
    for (const auto& step : target.getGroupPath()) {
        // A step matches by object or by the same ID, so a separate copy of the group in the
        // target's path also counts. Example: moving group A into its subgroup B is refused
        // because B's path holds A.
        if (step.get() == group || (group->ID && step->ID == group->ID)) return false;
    }
    return true;
}

// Window type 0 gives the question texts and 1 the confirmation texts; any other type gives none.
std::optional<RestartWindowTexts> restartWindowTexts(int typeWindow) {
    if (typeWindow == 0) return RestartWindowTexts{"restart_remote_service_question", true, false};
    if (typeWindow == 1) return RestartWindowTexts{"restart_remote_service_confirmation", false, true};
    return std::nullopt;
}

std::string deleteWindowText(bool isComputer, const std::string& elementName) {
    std::string text = NoxaLocalizedString(isComputer ? "delete_server_warning" : "delete_group_warning");
    // Replaces the "#computer#" or "#group#" placeholder of the warning with the element's name.
    noxa::replaceAll(text, isComputer ? "#computer#" : "#group#", elementName);
    return text;
}

ClassicDeviceDetails classicDeviceDetails(const Computer& computer, bool canEdit,
                                          const std::function<std::string(noxa::WallTime)>& formatDate) {
    ClassicDeviceDetails details;
    details.serverUid = computer.UID.value_or("");
    details.heading = computer.name.value_or("");
    const auto parent = computer.parent();
    details.group = parent ? parent->shownNamePath() : std::string();
    details.name = orSpace(computer.name);
    details.version = orSpace(computer.ServerVersion);
    details.network = orSpace(computer.DomainName);
    // A date missing from the record shows a space; a date the formatter renders without content
    // shows the localized "never".
    const auto dateText = [&](const std::optional<noxa::WallTime>& date) -> std::string {
        if (!date) return " ";
        const std::string text = formatDate(*date);
        return noxa::hasContent(text) ? text : NoxaLocalizedString("never");
    };
    details.lastConnection = dateText(computer.LastSeen);
    details.lastAccess = dateText(computer.LastAccess);
    const int32_t status = computer.status();
    details.statusImage = std::string(computer.statusImage());
    details.wakeOnLanShown = status == 1;
    // Only status 0 disables connect, and the colour follows that choice.
    details.connectEnabled = status != 0;
    details.connectColour = details.connectEnabled ? "0079aa" : "b7b7b7";
    details.customerName = orSpace(computer.CustomerName);
    details.customerEmail = orSpace(computer.CustomerEmail);
    details.customerNumber = orSpace(computer.CustomerNumber);
    details.customerDescription = orSpace(computer.CustomerDescription);
    details.editable = canEdit;
    // Status 2 adds a two-paragraph warning whose "%@" marks take the product name.
    if (status == 2) {
        // The language texts carry the product name as their argument.
        details.warning =
            substitute(NoxaLocalizedString("MIVO_CONSOLE_TEXT_COMPUTER_DETAILS_LBL_LIMITED_CONNECTIVITY_TOP_MSG"), "%@",
                       kProductName) +
            "\n\n" +
            substitute(NoxaLocalizedString("MIVO_CONSOLE_TEXT_COMPUTER_DETAILS_LBL_LIMITED_CONNECTIVITY_TOP_MSG_HINT"),
                       "%@", kProductName);
    }
    return details;
}

std::optional<std::map<std::string, std::string>> classicDetailsToSave(const std::string& name,
                                                                        const std::string& email,
                                                                        const std::string& number,
                                                                        const std::string& description) {
    const std::string trimmedEmail = trimmedBlanks(email);
    // An empty email is allowed. A non-empty one must pass validation after trimming; otherwise
    // the text is logged and nothing is returned to save.
    if (!trimmedEmail.empty() && !noxa::isValidEmail(trimmedEmail)) {
        noxa::log::info("Invalid email: {}", trimmedEmail);
        return std::nullopt;
    }
    // Name, email and number are trimmed of blanks; the description is kept as typed, or becomes
    // empty when it has no content.
    return std::map<std::string, std::string>{{"customer_name", trimmedBlanks(name)},
                                              {"customer_email", trimmedEmail},
                                              {"customer_number", trimmedBlanks(number)},
                                              {"computer_descr", noxa::hasContent(description) ? description : ""}};
}

std::optional<std::string> classicAddDeviceError(const ClassicAddDeviceForm& form,
                                                 std::chrono::system_clock::time_point now) {
    // Checks run in this order and the first failure's language key is returned, so a form with no
    // name reports only that.
    if (!noxa::hasContent(form.computerName)) return "please_enter_a_name";
    if (!form.clientEmail.empty() && !noxa::isValidEmail(form.clientEmail)) {
        return "please_enter_a_valid_email_adress_";
    }
    if (form.linkExpiration && dayIsPast(*form.linkExpiration, now)) return "invalid_expiration_date";
    if (form.pcExpiration && dayIsPast(*form.pcExpiration, now)) return "invalid_computer_expiration_date";
    // The box takes typed text too; the back end counts 1 to 100 installs.
    int installs = 0;
    const char* begin = form.installations.data();
    const char* end = begin + form.installations.size();
    // The whole text must parse as an int: "5" passes, while " 5", "5x" and "" fail. "-3" parses
    // but is below 1, and a value beyond int fails with result_out_of_range.
    const auto [last, failure] = std::from_chars(begin, end, installs);
    if (failure != std::errc() || last != end || installs < 1 || installs > kClassicMaxInstallations) {
        return "invalid_number_of_installations";
    }
    return std::nullopt;
}

std::string classicExpirationDay(std::chrono::system_clock::time_point when) {
    const std::tm day = localDay(when);
    // Fields are not zero-padded: the fifth of March of year Y gives "Y-3-5 23:59:59", and the
    // time is always the day's last second.
    return std::to_string(day.tm_year + 1900) + "-" + std::to_string(day.tm_mon + 1) + "-" +
           std::to_string(day.tm_mday) + " 23:59:59";
}

std::vector<std::pair<std::string, std::string>> classicAddDeviceParameters(const ClassicAddDeviceForm& form,
                                                                           const std::string& language) {
    // The group id defaults to "0" when the form has none.
    std::vector<std::pair<std::string, std::string>> params{{"action", kClassicAddDeviceAction},
                                                            {"version", kClassicAddDeviceVersion},
                                                            {"lang", language},
                                                            {"computer_name", form.computerName},
                                                            {"computer_groupid", form.groupId.value_or("0")}};
    // Client fields are sent only when non-empty.
    if (!form.clientName.empty()) params.emplace_back("c_name", form.clientName);
    if (!form.clientEmail.empty()) params.emplace_back("c_email", form.clientEmail);
    if (!form.clientNumber.empty()) params.emplace_back("c_nr", form.clientNumber);
    if (form.linkExpiration) {
        const std::string day = classicExpirationDay(*form.linkExpiration);
        noxa::log::info("Expiration Date: {}", day);
        params.emplace_back("link_expiration_date", day);
    }
    if (form.pcExpiration) {
        const std::string day = classicExpirationDay(*form.pcExpiration);
        noxa::log::info("Server Expiration Date: {}", day);
        params.emplace_back("server_expiration_date", day);
    }
    // The installations text is sent as typed; classicAddDeviceError is where it is checked to be
    // a number from 1 to kClassicMaxInstallations.
    params.emplace_back("number_of_installs", form.installations);
    if (form.deviceType) params.emplace_back("device_type", std::to_string(*form.deviceType));
    return params;
}

std::optional<ClassicAddDeviceAnswer> readClassicAddDeviceAnswer(const std::string& answer) {
    std::string retcode;
    // A reply without a retcode gives none, which differs from a failed add.
    if (!noxa::VuSimpleXML::FindVariableString(answer, "retcode", retcode, "", false)) return std::nullopt;
    ClassicAddDeviceAnswer read;
    // Success needs the exact retcode "0x00000001". Any other value reads the error message
    // instead of the pin, link and mail texts.
    read.success = retcode == "0x00000001";
    if (!read.success) {
        noxa::VuSimpleXML::FindVariableString(answer, "errormsg", read.errorMessage, "", false);
        return read;
    }
    noxa::VuSimpleXML::FindVariableString(answer, "pin_number", read.pin, "", false);
    noxa::VuSimpleXML::FindVariableString(answer, "install_link", read.link, "", false);
    noxa::VuSimpleXML::FindVariableString(answer, "mailto_subject", read.subject, "", false);
    noxa::VuSimpleXML::FindVariableString(answer, "mailto_body", read.body, "", false);
    return read;
}

std::string classicMailLink(const std::string& subject, const std::string& body) {
    // Subject and body are percent-encoded per RFC 3986, and the link names no recipient.
    return "mailto:?Subject=" + noxa::stringByAddingPercentEncodingForRFC3986(subject) +
           "&body=" + noxa::stringByAddingPercentEncodingForRFC3986(body);
}

}  // namespace console
