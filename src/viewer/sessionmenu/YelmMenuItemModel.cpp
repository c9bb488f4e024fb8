/*
 * Supplies the base menu model's texts and stored form from fixed tables keyed by action code.
 * Title keys are assembled from prefix groups into one map, while tooltip keys and key equivalents
 * are literal maps; each table is built on first use in a function-local static. The virtual text
 * members route to the static ForModel operations. Those look the code up and pass the key to the
 * caller's language lookup, so a missing key or an empty lookup gives an empty string. Encoding
 * and decoding go through nlohmann::json and carry only the code and the selected flag.
 */
#include "viewer/sessionmenu/YelmMenuItemModel.h"

#include <map>

#include <nlohmann/json.hpp>

namespace viewer {

namespace {

// Title keys by code, grouped by the common start of their keys. Codes
// without a key are buttons shown by image, or have no entry at all.
struct KeyGroup {
    // The shared start of every key in the group; each full key is this prefix followed by one of
    // the rests.
    const char* prefix;
    // Pairs of action code and key ending. For example, 4352 with "50" gives
    // "menu-main.menu-remote-desktop.menu-view.menu-size.50".
    std::vector<std::pair<int64_t, const char*>> rests;
};

// Built on the first call and kept for the program's life; the grouping only shortens the table,
// and titleKeys flattens it.
const std::vector<KeyGroup>& titleGroups() {
    static const std::vector<KeyGroup> groups = {
        {"menu-main.",
         {{1, "menu-remote-desktop"},
          {4, "menu-system-shell"},
          {5, "menu-file-transfer"},
          {6, "menu-system-info"},
          {7, "menu-remote-registry"}}},
        {"menu-main.menu-remote-desktop.",
         {{17, "menu-view"},
          {18, "menu-commands"},
          {19, "menu-interactions"},
          {20, "lock-remote-system"},
          {21, "send-ctrl-alt-del"}}},
        {"menu-main.menu-remote-desktop.menu-view.",
         {{272, "menu-size"}, {273, "menu-color"}, {274, "menu-change"}, {275, "show-remote"}, {276, "view-only"}}},
        {"menu-main.menu-remote-desktop.menu-view.menu-size.",
         {{4352, "50"},
          {4353, "90"},
          {4354, "100"},
          {4355, "125"},
          {4356, "150"},
          {4357, "175"},
          {4358, "200"},
          {4359, "downscale"},
          {4360, "always-fit"}}},
        {"menu-main.menu-remote-desktop.menu-view.menu-color.",
         {{4368, "grayscale"}, {4369, "low"}, {4370, "medium"}, {4371, "high"}, {4372, "true"}, {4373, "advanced"}}},
        {"menu-main.menu-remote-desktop.menu-commands.",
         {{288, "blank"}, {289, "block-remote-keyboard"}, {291, "unlock-remote"}}},
        {"menu-main.menu-remote-desktop.menu-interactions.",
         {{304, "laser"},
          {305, "take-screenshot"},
          {306, "copy-screenshot"},
          {307, "menu-copy-paste"},
          {308, "menu-shared-clipboard"},
          {309, "menu-clear-cliboard"},
          {310, "enable-printing"},
          {311, "enable-mapping"},
          {312, "open-vaults"}}},
        {"menu-main.menu-remote-desktop.menu-interactions.menu-copy-paste.",
         {{4912, "get-clipboard"}, {4913, "send-clipboard"}, {4914, "insert-clipboard"}}},
        {"menu-main.menu-remote-desktop.menu-interactions.menu-shared-clipboard.",
         {{4928, "disabled"}, {4929, "localremote"}, {4930, "remotelocal"}, {4931, "bidirectional"}, {4932, "save"}}},
        {"menu-main.menu-remote-desktop.menu-interactions.menu-clear-cliboard.",
         {{4944, "disabled"}, {4945, "local"}, {4946, "remote"}, {4947, "localremote"}}},
        {"menu-main.menu-session-options.title.",
         {{32, "emergency"},
          {33, "restart"},
          {34, "start-voip"},
          {35, "rdp"},
          {36, "port-forward"},
          {37, "secure-notes"},
          {38, "computer"},
          {39, "session"},
          {65, "start-video"},
          {66, "remote-audio-playback"},
          {67, "remote-audio-endpoint"},
          {608, "computer-add-pc"},
          {609, "computer-request-admin"},
          {610, "computer-ask-cred"},
          {624, "session-survey"},
          {625, "session-share"},
          {626, "session-pause"},
          {627, "session-disconnect"}}},
        {"menu-main.menu-more.title.",
         {{48, "always-on-top"},
          {49, "autohide-bars"},
          {50, "start-session"},
          {51, "local-default-printer"},
          {52, "video-storage-location"},
          {53, "session-inactivity-timeout"},
          {54, "open-system-details"},
          {55, "confirm-end"},
          {56, "shortcuts"},
          {64, "submit-feedback"}}},
        {"menu-main.menu-more.title.start-session.",
         {{800, "remote-desktop"}, {801, "system-shell"}, {802, "ftp"}, {803, "system-info"}, {804, "remote-registry"}}},
        {"menu-main.menu-more.title.video-storage-location.", {{832, "default"}, {833, "custom"}}},
        {"menu-main.menu-more.title.session-inactivity-timeout.",
         {{848, "disabled"},
          {849, "5"},
          {850, "10"},
          {851, "15"},
          {852, "20"},
          {853, "30"},
          {854, "45"},
          {855, "60"},
          {856, "save"}}},
        {"", {{313, "mapping_keyboard_button"}, {5008, "mac_mapping_button"}, {5009, "win_mapping_button"}}},
    };
    return groups;
}

const std::map<int64_t, std::string>& titleKeys() {
    // Flattens the groups into code-to-full-key once, on the first call. emplace keeps the first
    // key if a code were listed twice, so group order would decide.
    static const std::map<int64_t, std::string> keys = [] {
        std::map<int64_t, std::string> all;
        for (const auto& group : titleGroups()) {
            for (const auto& [code, rest] : group.rests) all.emplace(code, std::string(group.prefix) + rest);
        }
        return all;
    }();
    return keys;
}

// Hint keys for the top bar's buttons. Codes 5 and 17 to 21 also have title keys, and
// localizedHintForModel prefers these: code 5 hints with "viewer.topbar.button.upload_files" but
// is titled from "menu-main.menu-file-transfer".
const std::map<int64_t, std::string>& tooltipKeys() {
    static const std::map<int64_t, std::string> keys = {
        {2, "viewer.topbar.button.session-options"},
        {3, "viewer.topbar.button.options"},
        {5, "viewer.topbar.button.upload_files"},
        {8, "menu-main.button-chat.hint"},
        {9, "viewer.topbar.button.vault"},
        {16, "viewer.topbar.button.monitors"},
        {17, "viewer.topbar.button.system-info"},
        {18, "network.statistics.popover.show"},
        {19, "viewer.topbar.button.video_recording"},
        {20, "viewer.topbar.button.toggle_fullscreen"},
        {21, "viewer.topbar.button.lockwell"},
        {22, "viewer.topbar.button.controlmode"},
    };
    return keys;
}

// One-character shortcuts by code. Each tab code shares its digit with its start-tab code (1 and
// 800 both "1", 7 and 804 both "5"), and 37 and 306 share "S", so a shortcut alone does not
// identify one entry.
const std::map<int64_t, std::string>& keyEquivalents() {
    static const std::map<int64_t, std::string> keys = {
        {1, "1"},    {800, "1"},  {4, "2"},    {801, "2"},    {5, "3"},    {802, "3"},    {6, "4"},
        {803, "4"},  {7, "5"},    {804, "5"},  {20, "L"},     {21, "\b"},  {37, "S"},     {306, "S"},
        {275, "T"},  {276, "O"},  {288, "n"},  {289, "b"},    {291, "Q"},  {304, "K"},    {305, "p"},
        {312, "I"},  {4360, "W"}, {4369, "D"}, {4370, "M"},   {4371, "H"}, {4372, "E"},   {4912, "c"},
        {4913, "v"}, {4914, "x"}, {4928, "g"}, {4931, "j"},
    };
    return keys;
}

// Empty when there is no key or the lookup holds no function, so an empty std::function is never
// invoked.
std::string textOf(const std::optional<std::string>& key, const LanguageLookup& lookup) {
    return key && lookup ? lookup(*key) : std::string();
}

}  // namespace

// Only the code and the selected flag are written; the connected state and any subclass data are
// not.
std::string YelmMenuItemModel::encode() const {
    return nlohmann::json{{"type", type_}, {"selected", selected_}}.dump();
}

std::unique_ptr<YelmMenuItemModel> YelmMenuItemModel::decode(std::string_view json) {
    // Parses without exceptions: malformed text gives a discarded value, which is not an object
    // and so returns nullptr.
    const auto value = nlohmann::json::parse(json, nullptr, false);
    if (!value.is_object()) return nullptr;
    const auto type = value.find("type");
    // is_number_integer accepts signed and unsigned JSON integers but not a value like 4.0, so a
    // code written as a float is refused.
    if (type == value.end() || !type->is_number_integer()) return nullptr;
    // Always the base class: a decoded entry loses any subclass's enable, hide and title rules,
    // and it starts not connected.
    auto model = std::make_unique<YelmMenuItemModel>(type->get<int64_t>());
    // The flag was written as a boolean number; accept either form.
    if (const auto selected = value.find("selected"); selected != value.end()) {
        if (selected->is_boolean()) {
            model->setSelected(selected->get<bool>());
        } else if (selected->is_number_integer()) {
            // For example, {"type":34,"selected":2} restores code 34 as selected; a missing flag
            // or a string flag leaves it unselected.
            model->setSelected(selected->get<int64_t>() != 0);
        }
    }
    return model;
}

std::string YelmMenuItemModel::localizedTitle(const LanguageLookup& lookup) const {
    // The base version goes through the static operation, so entries asking the model and buttons
    // asking the class read the same table.
    return localizedTitleForModel(*this, lookup);
}

std::string YelmMenuItemModel::localizedHint(const LanguageLookup& lookup) const {
    return localizedHintForModel(*this, lookup);
}

std::string YelmMenuItemModel::keyEquivalent() const { return keyEquivalentForModel(*this); }

std::string YelmMenuItemModel::localizedTitleForModel(const YelmMenuItemModel& model, const LanguageLookup& lookup) {
    return textOf(titleKeyForType(model.type()), lookup);
}

std::string YelmMenuItemModel::localizedHintForModel(const YelmMenuItemModel& model, const LanguageLookup& lookup) {
    // The tooltip key comes first; codes without one fall back to the title, so code 1 hints with
    // its title text.
    if (const auto key = tooltipKeyForType(model.type())) return textOf(key, lookup);
    return localizedTitleForModel(model, lookup);
}

std::string YelmMenuItemModel::keyEquivalentForModel(const YelmMenuItemModel& model) {
    const auto found = keyEquivalents().find(model.type());
    // Empty string for a code with no shortcut.
    return found == keyEquivalents().end() ? std::string() : found->second;
}

std::optional<std::string> YelmMenuItemModel::titleKeyForType(int64_t type) {
    const auto found = titleKeys().find(type);
    if (found == titleKeys().end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> YelmMenuItemModel::tooltipKeyForType(int64_t type) {
    const auto found = tooltipKeys().find(type);
    if (found == tooltipKeys().end()) return std::nullopt;
    return found->second;
}

const std::vector<int64_t>& YelmMenuItemModel::typesWithTexts() {
    // Title codes come first in ascending order, then the tooltip-only codes (2, 3, 8, 9, 16, 22)
    // in ascending order. Codes with both keys appear once, but the list as a whole is not sorted.
    static const std::vector<int64_t> types = [] {
        std::vector<int64_t> all;
        for (const auto& entry : titleKeys()) all.push_back(entry.first);
        for (const auto& entry : tooltipKeys()) {
            if (!titleKeys().count(entry.first)) all.push_back(entry.first);
        }
        return all;
    }();
    return types;
}

std::string YelmVideoChatMenuItemModel::localizedTitle(const LanguageLookup& lookup) const {
    // Unlike the voice-call model, any code other than 65 gets an empty title rather than the base
    // class's.
    if (type() != 65) return {};
    const auto link = connection();
    // A connection that is gone counts as not running, so the title offers to start.
    const bool running = link && link->videoChatIsRunning();
    return textOf(running ? "menu-main.menu-session-options.title.end-video"
                          : "menu-main.menu-session-options.title.start-video",
                  lookup);
}

}  // namespace viewer
