#pragma once

#include <chrono>
#include <functional>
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

struct TechPermission;

// The classic device list's decisions without a window: which context
// menu items are on, the hide-offline setting, which groups a move may
// target, the restart window's texts, the details pane's content and
// saving, and the classic add-device form's checks, request and answer.

// What a right click landed on.
enum class ClassicMenuTarget { device, group, emptyArea };
// The context menu's switchable items; `refresh` is none where it keeps
// its previous state.
struct ClassicMenuState {
    bool newGroup = false;
    bool remove = false;
    bool rename = false;
    bool moveTo = false;
    bool wakeOnLan = false;
    bool restartRemoteService = false;
    std::optional<bool> refresh;
};
// `status` counts for a device only: restart needs it online (1).
ClassicMenuState checkMenuPermissions(ClassicMenuTarget target, int32_t status, const TechPermission& permissions);

// The hide-offline setting of the classic list, apart from the devices
// tab's own. Reading it stores "no" first when it was never stored.
constexpr const char* kHideOfflineComputersKey = "kHideOfflineComputersKey";
bool isHideComputersSelected(platform::UserDefaults& defaults);
void setIsHideComputersSelected(platform::UserDefaults& defaults, bool hide);
// The rows without the offline devices; groups always stay.
std::vector<std::shared_ptr<NoxaServerBase>> withoutOfflineDevices(std::vector<std::shared_ptr<NoxaServerBase>> rows);

// A group may not move into itself or below itself; devices may go to any
// group.
bool moveTargetAllowed(const NoxaServerBase& element, const ComputerGroup& target);

// The restart window by type: 0 asks (yes, no), 1 confirms (ok). None for
// any other type, which keeps the window as it was.
struct RestartWindowTexts {
    std::string informativeKey;
    bool yesNoShown = false;
    bool okShown = false;
};
std::optional<RestartWindowTexts> restartWindowTexts(int typeWindow);

// The delete window's text for a device or a group named `elementName`.
std::string deleteWindowText(bool isComputer, const std::string& elementName);

// The classic details pane of one device.
struct ClassicDeviceDetails {
    std::string serverUid;
    std::string heading;  // the device name
    std::string group;
    std::string name;
    std::string version;
    std::string network;
    std::string lastConnection;
    std::string lastAccess;
    std::string statusImage;
    bool wakeOnLanShown = false;
    bool connectEnabled = false;
    std::string connectColour;  // hex, without "#"
    std::string customerName;
    std::string customerEmail;
    std::string customerNumber;
    std::string customerDescription;
    bool editable = false;
    // The limited-connection warning; none hides it.
    std::optional<std::string> warning;
};
// Missing values show a single space; `formatDate` writes a date for
// people (an empty result shows the text of "never").
ClassicDeviceDetails classicDeviceDetails(const Computer& computer, bool canEdit,
                                          const std::function<std::string(noxa::WallTime)>& formatDate);
// The pane's save: name, e-mail and number trimmed, the description as
// typed (empty without content). None for an e-mail that is neither empty
// nor an address.
std::optional<std::map<std::string, std::string>> classicDetailsToSave(const std::string& name,
                                                                        const std::string& email,
                                                                        const std::string& number,
                                                                        const std::string& description);

// The classic add-device form's values.
struct ClassicAddDeviceForm {
    std::string computerName;
    std::string clientName;
    std::string clientEmail;
    std::string clientNumber;
    // None while its never-expires box is on.
    std::optional<std::chrono::system_clock::time_point> linkExpiration;
    std::optional<std::chrono::system_clock::time_point> pcExpiration;
    // The installations box's text, as typed or chosen.
    std::string installations;
    // None when the type was typed rather than chosen.
    std::optional<int> deviceType;
    // The group confirmed in the picker; none sends the root ("0").
    OptionalText groupId;
};
constexpr int kClassicMaxInstallations = 100;
constexpr const char* kClassicAddDeviceAction = "0x0000010A";
constexpr const char* kClassicAddDeviceVersion = "3.99.99";
// The language key of the first failing check, in the form's order; none
// when the form may be sent.
std::optional<std::string> classicAddDeviceError(const ClassicAddDeviceForm& form,
                                                 std::chrono::system_clock::time_point now);
// "2026-1-5 23:59:59": the local calendar day of the moment, without
// leading zeros.
std::string classicExpirationDay(std::chrono::system_clock::time_point when);
// The request's parameters in the order sent.
std::vector<std::pair<std::string, std::string>> classicAddDeviceParameters(const ClassicAddDeviceForm& form,
                                                                           const std::string& language);
// An answer of the request: none when it has no return code.
struct ClassicAddDeviceAnswer {
    bool success = false;
    std::string pin;
    std::string link;
    std::string subject;
    std::string body;
    // The back end's reason for a refusal, when it gave one.
    std::string errorMessage;
};
std::optional<ClassicAddDeviceAnswer> readClassicAddDeviceAnswer(const std::string& answer);
// "mailto:?Subject=...&body=...", each value percent-encoded whole.
std::string classicMailLink(const std::string& subject, const std::string& body);

}  // namespace console
