#pragma once

#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/devices/DeviceRecords.h"

namespace platform {
class UserDefaults;
}

namespace console {

class ConfigIniManager;

// The devices tab's action decisions without a window: the two context
// menus, the name rules of the prompts, what a device edit changes, the
// add-device form's parameters and mail link, the wake-on-LAN host
// choice, and the chat window's addresses.

// One row of a context menu. `title` is a language key unless `literal`.
struct DeviceMenuEntry {
    std::string title;
    bool literal = false;
    bool enabled = true;
    int tag = 0;
};

enum class GroupMenuAction { newGroup = 0, rename = 1, remove = 2, moveTo = 3 };
enum class DeviceMenuAction { edit = 0, remove = 1, rename = 2, restartService = 3, wakeOnLan = 4, ticket = 5,
                              moveTo = 6, chat = 7 };

// The group menu in display order; a root group allows only a new subgroup.
std::vector<DeviceMenuEntry> groupMenuEntries(bool isRoot);
// The device menu in display order; restart and chat need a device that
// is not offline (status 0).
std::vector<DeviceMenuEntry> deviceMenuEntries(int32_t status);
// The action of a chosen tag; none for a tag the menu does not have.
std::optional<GroupMenuAction> groupMenuAction(int tag);
std::optional<DeviceMenuAction> deviceMenuAction(int tag);
// The tree's first row is always a synthetic group and has no menu.
inline bool groupRowHasMenu(int row) { return row > 0; }

// The longest group name the prompts take.
constexpr size_t kMaxGroupNameLength = 520;
// The language key of a refused group name, none when it is taken. Only a
// rename refuses an empty name; length counts characters, not bytes.
std::optional<std::string> groupNameError(const std::string& name, bool renaming);
// A device name: it needs content and may not hold "<". The rename prompt
// and the add-device form differ only in the empty name's message.
std::optional<std::string> deviceNameError(const std::string& name, bool addForm);
// An e-mail may be left empty; otherwise it must look like an address.
std::optional<std::string> emailError(const std::string& email);
// A message text with every `token` replaced by `value`.
std::string replacingToken(std::string message, const std::string& token, const std::string& value);

// What confirming the device edit sheet asks of the model, in this order.
struct DeviceEditRequests {
    std::optional<std::string> newName;
    // "customer_name", "customer_email", "customer_number", "computer_descr".
    std::optional<std::map<std::string, std::string>> details;
    std::optional<std::string> newGroupId;
};
// A missing text never counts as equal to anything, so a device without
// customer data saves its details on every confirmed edit.
DeviceEditRequests deviceEditRequests(const Computer& current, const Computer& edited,
                                      const std::shared_ptr<ComputerGroup>& chosenGroup);

// The add-device form's values.
struct AddDeviceForm {
    std::string name;
    OptionalText groupId;
    std::string customerName;
    std::string customerEmail;
    std::string customerNumber;
    // "yyyy-MM-dd" of each picker; none while its never-expires box is on.
    std::optional<std::string> linkExpiryDay;
    std::optional<std::string> deviceExpiryDay;
    int installationsIndex = 0;
    int deviceTypeIndex = 0;
};
// The link's and the device's default lifetimes.
constexpr int64_t kLinkLifetimeSeconds = 604800;
constexpr int64_t kDeviceLifetimeSeconds = 31536000;
constexpr int kMaxInstallations = 100;
constexpr const char* kDeviceTypeKeys[] = {"windows_2000_or_better", "mac_os_x_10_13_or_better", "linux_rpm",
                                           "linux_debian"};
// The local calendar day, "yyyy-MM-dd", `seconds` after `now`.
std::string localDayAfter(std::time_t now, int64_t seconds);
// The install-link request's parameters in the order they are sent;
// optional customer texts only with content, expiry dates logged.
std::vector<std::pair<std::string, std::string>> addDeviceParameters(const AddDeviceForm& form);

// Percent-escapes decoded once; a "%" not followed by two hex digits stays.
std::string percentDecoded(const std::string& text);
// The new-mail link for the installation: subject and body each one
// escaped value (the body decoded from the back end's escaping first), so
// neither can add fields of its own to the link.
std::string installMailLink(const std::string& subject, const std::string& body);

// The device with this UID in a tree: a group's devices before its
// subgroups', depth first; none for no UID.
std::shared_ptr<Computer> findDeviceWithID(const OptionalText& uid, const std::shared_ptr<ComputerGroup>& group);
// The host remembered for a target, when it is still in the host tree.
std::shared_ptr<Computer> rememberedWakeHost(ConfigIniManager& settings, const std::shared_ptr<ComputerGroup>& hosts,
                                             const std::string& targetUid);
// Remembers the host for the target, or forgets the target's entry.
void storeWakeHostChoice(ConfigIniManager& settings, const std::string& hostUid, const std::string& targetUid,
                         bool remember);
// The classic warning before the host choice is skipped once anything is
// stored under its setting.
constexpr const char* kWakeWarningSetting = "wol_show_again";
bool wakeWarningSkipped(platform::UserDefaults& defaults);
void skipWakeWarning(platform::UserDefaults& defaults);

// The chat page is opened only as a web page; the close call lies at the
// root of the page's host and carries the escaped token. Both none for any
// other kind of address.
bool chatPageAllowed(const std::string& url);
std::optional<std::string> chatCloseURL(const std::string& chatUrl, const std::string& token);
// The chat window's title: the chat with the device by name, or the plain
// word for a device without one. Never the page's address, which carries
// the chat's token.
std::string chatWindowTitle(const std::string& deviceName);

}  // namespace console
