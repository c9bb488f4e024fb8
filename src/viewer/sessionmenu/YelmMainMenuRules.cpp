/*
 * Stateless decisions for the session window's top bar, all computed from arguments alone.
 * menuComposition maps a menu or submenu code to its ordered entry codes, shaped by the flags in
 * the inputs. isSubmenu marks which of those entries open a further menu, so a caller can compose
 * recursively. The remaining functions decide entry enablement, the terminal-session list, the
 * connectivity bars from a ping, and the start tab and tab geometry.
 */
#include "viewer/sessionmenu/YelmMainMenuRules.h"

namespace viewer {

namespace {

// Short alias so the composition lists below stay readable.
constexpr int64_t kSep = YelmMainMenuRules::kSeparator;

// The flavours that offer the vault and the computer and session menus.
bool isStandaloneFlavour(int64_t sessionType) { return sessionType == 1 || sessionType == 7; }

}  // namespace

// Any code not handled below falls to default and yields an empty list.
std::vector<int64_t> YelmMainMenuRules::menuComposition(int64_t code, const YelmMainMenuInputs& in) {
    std::vector<int64_t> items;
    switch (code) {
        case kRemoteDesktopMenu:
            items = {17, 18, 19, kSep};
            // Entry 21 needs a Windows session that is not an applet; entry 20 only needs a
            // non-applet session.
            if (in.modelWindowsSession && !in.modelApplet) items.push_back(21);
            if (!in.modelApplet) items.push_back(20);
            break;
        case 17:
            items = {272, 273, 274, kSep, 275, 276};
            break;
        case 272:
            // Nine consecutive codes, 4352 through 4360 inclusive.
            for (int64_t size = 4352; size <= 4360; ++size) items.push_back(size);
            break;
        case 273:
            items = {4368, 4369, 4370, 4371};
            if (in.trueColorEnabled) items.push_back(4372);
            // The separator and 4373 follow 4372 when it is present, so they always end the list.
            items.insert(items.end(), {kSep, 4373});
            break;
        case 18:
            items = {288, 289};
            break;
        case 19:
            items = {305, kSep, 307, 308, kSep, 310, kSep, 311};
            if (in.dataSourceWindowsSession) items.push_back(313);
            // Session types 1 and 7 get a separator and 312 at the end.
            if (isStandaloneFlavour(in.sessionType)) items.insert(items.end(), {kSep, 312});
            break;
        case 307:
            items = {4912, 4913, 4914};
            break;
        case 308:
            items = {4928, 4929, 4930, 4931, kSep, 4932};
            break;
        case 313:
            items = {5008, 5009};
            break;
        case kSessionOptionsMenu:
            items = {32, 33, kSep, 34};
            if (in.videoChatSupported) items.push_back(65);
            // The remote-audio group needs both support from the model and no denial by the
            // session permissions.
            if (in.remoteAudioSupported && !in.disableRemoteAudio) items.insert(items.end(), {kSep, 66, 67});
            if (in.portMappingSupported) items.insert(items.end(), {kSep, 36});
            // This separator is always appended. For a session type other than 1 or 7 with no
            // optional entries the result is {32, 33, sep, 34, sep}, ending in a separator.
            items.push_back(kSep);
            if (isStandaloneFlavour(in.sessionType)) items.insert(items.end(), {37, kSep, 38, 39});
            break;
        case 38:
            items = {608, kSep, 609};
            break;
        case 39:
            items = {625, 627};
            break;
        case kPreferencesMenu:
            items = {48, 50, kSep, 51, 53, 54, 56, kSep, 64};
            break;
        case 50:
            items = {800, 801, 802, 803, 804};
            break;
        case 53:
            // Eight codes, 848 through 855, then a separator and 856.
            for (int64_t timeout = 848; timeout <= 855; ++timeout) items.push_back(timeout);
            items.insert(items.end(), {kSep, 856});
            break;
        default:
            break;
    }
    return items;
}

bool YelmMainMenuRules::isSubmenu(int64_t code) {
    // 51 and 274 count as submenus although menuComposition returns an empty list for them.
    switch (code) {
        case 17:
        case 18:
        case 19:
        case 38:
        case 39:
        case 50:
        case 51:
        case 53:
        case 272:
        case 273:
        case 274:
        case 307:
        case 308:
        case 313:
            return true;
        default:
            return false;
    }
}

bool YelmMainMenuRules::changeSessionEnabled(const YelmMainMenuInputs& in) {
    return !in.dataSourceApplet && in.modelWindowsSession;
}

std::vector<YelmTerminalSessionEntry> YelmMainMenuRules::terminalSessionEntries(
    const std::vector<YelmTerminalSession>& sessions, std::optional<uint32_t> lastSelectedId) {
    std::vector<YelmTerminalSessionEntry> entries;
    for (const auto& session : sessions) {
        // Sessions without a display name produce no entry, so entries can be fewer than sessions.
        if (session.prettyName.empty()) continue;
        entries.push_back({.sessionId = session.sessionId,
                           .title = session.prettyName,
                           .enabled = session.state == 0 || session.state == 1 || session.state == 4,
                           .checked = lastSelectedId == session.sessionId});
    }
    return entries;
}

bool YelmMainMenuRules::validateMenuItem(int64_t code, bool modelEnabled, bool isAppletSession,
                                         bool isPasswordManagerEnabled, bool addToMyPCsEnabled) {
    // These specific codes are tested before falling back to the model's answer, so for them
    // modelEnabled is ignored.
    if (code == 608) return isAppletSession && addToMyPCsEnabled;
    if (code == 609 || code == 610) return isAppletSession;
    if (code == 312) return isPasswordManagerEnabled;
    return modelEnabled;
}

int32_t YelmMainMenuRules::connectionValueForValue(uint32_t ping) {
    // Bounds are inclusive: 200 gives 4, 201 gives 3, 400 gives 3, 401 gives 1; 2 and 0 are never
    // returned here.
    if (ping <= 200) return 4;
    if (ping <= 400) return 3;
    return 1;
}

int32_t YelmMainMenuRules::indicatorValue(bool hasModel, bool connectionActive, uint32_t ping) {
    // A missing model or inactive connection gives 0 bars regardless of the ping.
    if (!hasModel || !connectionActive) return 0;
    return connectionValueForValue(ping);
}

int64_t YelmMainMenuRules::menuItemTypeByTabModel(int64_t tabCode) {
    // Linear search over the five tabs: codes 1, 4, 5, 6 and 7 map to 800 to 804.
    for (const auto& tab : kTabs) {
        if (tab.code == tabCode) return tab.startTab;
    }
    return 0;
}

std::optional<size_t> YelmMainMenuRules::firstAvailableTab(const std::vector<YelmMainMenuTabState>& tabs,
                                                           std::optional<int64_t> storedStartTab) {
    const auto usable = [](const YelmMainMenuTabState& tab) { return tab.enabled && !tab.hidden; };
    // A stored value is honoured only inside 800 to 804, and only if its tab is enabled and not
    // hidden; otherwise the fallback below runs.
    if (storedStartTab && *storedStartTab >= 800 && *storedStartTab <= 804) {
        for (size_t i = 0; i < tabs.size(); ++i) {
            if (menuItemTypeByTabModel(tabs[i].code) == *storedStartTab && usable(tabs[i])) return i;
        }
    }
    // With no usable tab, or an empty list, the result is nullopt.
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (usable(tabs[i])) return i;
    }
    return std::nullopt;
}

double YelmMainMenuRules::tabWidth(double titleWidth, bool hasAccessory) {
    // Example: a title 100 wide gives 134, or 164 with the accessory.
    return titleWidth + 34.0 + (hasAccessory ? 30.0 : 0.0);
}

// The square's side is the height; with width 120 and height 24, clicks at x above 96 hit the
// arrow, and x exactly 96 does not.
bool YelmMainMenuRules::isAccessoryClick(double x, double width, double height) { return x > width - height; }

}  // namespace viewer
