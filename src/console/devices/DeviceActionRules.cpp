/*
 * Builds the devices tab's two context menus with their tags and maps a chosen tag back to an
 * action. It checks names and e-mails and returns the language key of the first refusal, and turns
 * a confirmed edit sheet or add-device form into the requests and parameters the model sends. The
 * wake-on-LAN host lookup walks a group tree and keeps the choice per target in ConfigIniManager.
 * Chat addresses are rebuilt only from an http or https origin. The functions keep no state of
 * their own; the settings objects come from the caller.
 */
#include "console/devices/DeviceActionRules.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/UserDefaults.h"

namespace console {

namespace {

// Characters of a UTF-8 text (continuation bytes not counted).
size_t characterCount(const std::string& text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", stored as two
    // bytes, counts once.
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

// Gives the value 0 to 15 of one hex digit in either case, or -1 for any other character; callers
// test both digits before combining them.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Texts compare equal only when both are present and the same.
bool sameText(const OptionalText& a, const OptionalText& b) { return a && b && *a == *b; }

// Searches depth first, this group's devices before any subgroup, and returns the first match.
// Null entries in either list are skipped, and depth starts at 0 for the group findDeviceWithID
// passes in.
std::shared_ptr<Computer> findDeviceIn(const std::string& uid, const ComputerGroup& group, int depth) {
    // A tree deeper than any real one is cut rather than followed forever.
    if (depth > 64) return nullptr;
    for (const auto& device : group.Servers) {
        if (device && device->UID == uid) return device;
    }
    for (const auto& sub : group.SubGroups) {
        if (!sub) continue;
        if (auto found = findDeviceIn(uid, *sub, depth + 1)) return found;
    }
    return nullptr;
}

}  // namespace

// Tags follow GroupMenuAction, not the display order, so the delete row carries tag 2 and the
// rename row tag 1.
std::vector<DeviceMenuEntry> groupMenuEntries(bool isRoot) {
    return {{"POPUP_MENU_NEW_GROUP", false, true, int(GroupMenuAction::newGroup)},
            {"POPUP_MENU_DELETE", false, !isRoot, int(GroupMenuAction::remove)},
            {"POPUP_MENU_RENAME", false, !isRoot, int(GroupMenuAction::rename)},
            {"POPUP_MENU_MOVETO", false, !isRoot, int(GroupMenuAction::moveTo)}};
}

std::vector<DeviceMenuEntry> deviceMenuEntries(int32_t status) {
    // Only status 0 disables anything. The other six rows are always enabled, and the Wake-on-LAN
    // row is literal, so its title is shown untranslated.
    const bool reachable = status != 0;
    return {{"MIVO_CONSOLE_TEXT_EDIT", false, true, int(DeviceMenuAction::edit)},
            {"rename", false, true, int(DeviceMenuAction::rename)},
            {"delete", false, true, int(DeviceMenuAction::remove)},
            {"POPUP_MENU_MOVETO", false, true, int(DeviceMenuAction::moveTo)},
            {"restart_remote_service", false, reachable, int(DeviceMenuAction::restartService)},
            {"Wake-on-LAN", true, true, int(DeviceMenuAction::wakeOnLan)},
            {"create_support_ticket", false, true, int(DeviceMenuAction::ticket)},
            {"MIVO_CONSOLE_TEXT_MY_COMPUTERS_POPUP_MENU_START_CHAT", false, reachable, int(DeviceMenuAction::chat)}};
}

std::optional<GroupMenuAction> groupMenuAction(int tag) {
    // Valid tags are the consecutive enum values 0 to 3; a tag outside that range gives none
    // rather than an out-of-range enum.
    if (tag < int(GroupMenuAction::newGroup) || tag > int(GroupMenuAction::moveTo)) return std::nullopt;
    return GroupMenuAction(tag);
}

std::optional<DeviceMenuAction> deviceMenuAction(int tag) {
    // The same range check over the eight device actions, 0 to 7.
    if (tag < int(DeviceMenuAction::edit) || tag > int(DeviceMenuAction::chat)) return std::nullopt;
    return DeviceMenuAction(tag);
}

// Emptiness is checked before length, and only on a rename, so an empty name for a new group
// passes both checks. With the limit at 520, a name of 520 two-byte characters (1040 bytes) still
// passes.
std::optional<std::string> groupNameError(const std::string& name, bool renaming) {
    if (renaming && name.empty()) return "name_cannot_be_empty_";
    if (characterCount(name) > kMaxGroupNameLength) return "CREATE_NEW_GROUP_ERROR_GROUP_NAME_TOO_BIG";
    return std::nullopt;
}

std::optional<std::string> deviceNameError(const std::string& name, bool addForm) {
    // Content is checked before the "<" rule, so a name without content always gets the empty-name
    // key, whatever else it holds.
    if (!noxa::hasContent(name)) return addForm ? "please_enter_a_name" : "name_cannot_be_empty_";
    if (name.find('<') != std::string::npos) return "MIVO_CONSOLE_TEXT_MY_COMPUTERS_INVALID_NAME";
    return std::nullopt;
}

std::optional<std::string> emailError(const std::string& email) {
    // The empty string passes before noxa::isValidEmail is asked, so an untouched field never
    // refuses.
    if (email.empty() || noxa::isValidEmail(email)) return std::nullopt;
    return "please_enter_a_valid_email_adress_";
}

// Takes the message by value and replaces inside that copy, so the caller's text stays unchanged.
std::string replacingToken(std::string message, const std::string& token, const std::string& value) {
    noxa::replaceAll(message, token, value);
    return message;
}

DeviceEditRequests deviceEditRequests(const Computer& current, const Computer& edited,
                                      const std::shared_ptr<ComputerGroup>& chosenGroup) {
    DeviceEditRequests requests;
    // The names are compared as optional texts, so a missing name against an empty one counts as a
    // change and is sent as "".
    if (current.name != edited.name) requests.newName = edited.name.value_or("");
    // A change in any one customer field sends all four, missing ones as empty texts, so the back
    // end always receives the full set.
    if (!sameText(current.CustomerName, edited.CustomerName) || !sameText(current.CustomerEmail, edited.CustomerEmail) ||
        !sameText(current.CustomerNumber, edited.CustomerNumber) ||
        !sameText(current.CustomerDescription, edited.CustomerDescription)) {
        requests.details = std::map<std::string, std::string>{
            {"customer_name", edited.CustomerName.value_or("")},
            {"customer_email", edited.CustomerEmail.value_or("")},
            {"customer_number", edited.CustomerNumber.value_or("")},
            {"computer_descr", edited.CustomerDescription.value_or("")}};
    }
    const auto parent = current.parent();
    // A move is requested only when a group was chosen and it differs from the current parent, or
    // when the device has no parent. A chosen group without an ID sends the root "0".
    if (chosenGroup && (!parent || parent->ID != chosenGroup->ID)) requests.newGroupId = chosenGroup->ID.value_or("0");
    return requests;
}

// Adds the offset before converting to local time, so with kLinkLifetimeSeconds (604800, seven
// days) a moment on the 5th gives the 12th's local date. The 16-byte buffer holds the ten
// characters plus the terminator.
std::string localDayAfter(std::time_t now, int64_t seconds) {
    const std::time_t then = now + std::time_t(seconds);
    std::tm local{};
    localtime_r(&then, &local);
    std::array<char, 16> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d", &local);
    return text.data();
}

std::vector<std::pair<std::string, std::string>> addDeviceParameters(const AddDeviceForm& form) {
    std::vector<std::pair<std::string, std::string>> params;
    // Name and group are always sent, and a form without a group sends the root "0".
    params.emplace_back("computer_name", form.name);
    params.emplace_back("computer_groupid", form.groupId.value_or("0"));
    if (noxa::hasContent(form.customerName)) params.emplace_back("c_name", form.customerName);
    if (noxa::hasContent(form.customerEmail)) params.emplace_back("c_email", form.customerEmail);
    if (noxa::hasContent(form.customerNumber)) params.emplace_back("c_nr", form.customerNumber);
    // Each chosen day is sent with 23:59:59 appended, so the link or device stays valid through
    // the whole of that day.
    if (form.linkExpiryDay) {
        noxa::log::info("Link expiration date: {}", *form.linkExpiryDay);
        params.emplace_back("link_expiration_date", *form.linkExpiryDay + " 23:59:59");
    }
    if (form.deviceExpiryDay) {
        noxa::log::info("Computer expiration date: {}", *form.deviceExpiryDay);
        params.emplace_back("server_expiration_date", *form.deviceExpiryDay + " 23:59:59");
    }
    // The picker's index is zero-based, so index 0 sends "1" installation. The device type goes
    // out as its index unchanged.
    params.emplace_back("number_of_installs", std::to_string(form.installationsIndex + 1));
    params.emplace_back("device_type", std::to_string(form.deviceTypeIndex));
    return params;
}

// Decodes one level only: "%41" becomes "A", and "%2541" becomes "%41", which is not decoded
// again. A "%" without two hex digits after it, as in "%4G", is copied, and scanning goes on with
// the next byte.
std::string percentDecoded(const std::string& text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            decoded += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string installMailLink(const std::string& subject, const std::string& body) {
    // The body is decoded before it is encoded again, so an escape already in it is not escaped
    // twice. Any "&" or "=" it held ends up escaped inside the body value.
    return "mailto:?subject=" + noxa::stringByAddingPercentEncodingForRFC3986(subject) +
           "&body=" + noxa::stringByAddingPercentEncodingForRFC3986(percentDecoded(body));
}

std::shared_ptr<Computer> findDeviceWithID(const OptionalText& uid, const std::shared_ptr<ComputerGroup>& group) {
    // A missing UID or tree gives null before any search.
    if (!uid || !group) return nullptr;
    return findDeviceIn(*uid, *group, 0);
}

std::shared_ptr<Computer> rememberedWakeHost(ConfigIniManager& settings, const std::shared_ptr<ComputerGroup>& hosts,
                                             const std::string& targetUid) {
    const auto remembered = settings.defaultUIDForDevice(targetUid);
    // A remembered host that is the target itself gives null, as does a host no longer found in
    // the host tree.
    if (!remembered || *remembered == targetUid) return nullptr;
    return findDeviceWithID(remembered, hosts);
}

void storeWakeHostChoice(ConfigIniManager& settings, const std::string& hostUid, const std::string& targetUid,
                         bool remember) {
    settings.setDefaultUID(remember ? std::optional<std::string>(hostUid) : std::nullopt, targetUid);
}

// Only the key's presence counts, so the "NO" stored by skipWakeWarning, or any other value, skips
// the warning.
bool wakeWarningSkipped(platform::UserDefaults& defaults) { return defaults.contains(kWakeWarningSetting); }

void skipWakeWarning(platform::UserDefaults& defaults) { defaults.set(kWakeWarningSetting, "NO"); }

namespace {

// The lower-case scheme and the host with its port (without any user
// part) of an absolute web address; none for anything else.
std::optional<std::pair<std::string, std::string>> webOrigin(const std::string& url) {
    // Everything before the first "://" is the scheme, lower-cased so that "HTTPS" passes. Any
    // other scheme, or an address without one, gives none.
    const size_t separator = url.find("://");
    if (separator == std::string::npos) return std::nullopt;
    std::string scheme = url.substr(0, separator);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return std::nullopt;
    const size_t start = separator + 3;
    // The authority ends at the first "/", "?" or "#", or at the end of the text. A user part up
    // to the last "@" is then dropped, so user names and passwords never reach the close address.
    const size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    // An empty host, or one with whitespace or a backslash, is refused, and chatPageAllowed then
    // reports the page as not allowed.
    if (authority.empty() || authority.find_first_of(" \t\r\n\\") != std::string::npos) return std::nullopt;
    return std::pair{scheme, authority};
}

}  // namespace

bool chatPageAllowed(const std::string& url) { return webOrigin(url).has_value(); }

// Only the origin is kept: the chat page's path and query are dropped, and the close path goes at
// the host's root. The token is percent-encoded so its own "&" or "=" cannot add parameters.
std::optional<std::string> chatCloseURL(const std::string& chatUrl, const std::string& token) {
    const auto origin = webOrigin(chatUrl);
    if (!origin) return std::nullopt;
    return origin->first + "://" + origin->second + "/chat/closeChat?token=" +
           noxa::stringByAddingPercentEncodingForRFC3986(token);
}

std::string chatWindowTitle(const std::string& deviceName) {
    // An empty name uses the plain title, so the "#computer#" token never shows unreplaced.
    if (deviceName.empty()) return NoxaLocalizedString("devices_chat");
    return replacingToken(NoxaLocalizedString("devices_chat_title"), "#computer#", deviceName);
}

}  // namespace console
