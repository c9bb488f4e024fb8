/*
 * Maps main-menu action codes to the handler the session window runs and to the setting values
 * derived from them, with no state beyond tables built once. `handlerFor` looks a code up in a
 * fixed map of codes with their own handler, then asks each handler of `kChain` in order through
 * `accepts`, which tests the code against inclusive number ranges, and finally falls back to the
 * command controller or `None`. `codes` assembles every known code from the same map and ranges,
 * and the `...ForCode` helpers turn a code inside one range into its value, giving none outside
 * it.
 */
#include "viewer/sessionmenu/MainMenuActions.h"

#include <algorithm>
#include <map>

#include "viewer/sessionmenu/YelmMenuItemFactory.h"

namespace viewer {

namespace {

using H = MainMenuHandler;

// The codes with a handler of their own, and those the window leaves to
// the tab handling, to submenus or to nothing.
const std::map<int64_t, MainMenuHandler>& ownHandlers() {
    // A function-local static, built once on first call and then only read. Codes 20, 48, 49, 54,
    // 55, 56 and 856 are not in it, so they go on to the chain or the command controller.
    static const std::map<int64_t, MainMenuHandler> handlers = {
        {1, H::Tab},
        {4, H::Tab},
        {5, H::Tab},
        {6, H::Tab},
        {7, H::Tab},
        {17, H::Title},
        {18, H::Title},
        {19, H::Title},
        {21, H::CtrlAltDel},
        {32, H::EmergencyRestart},
        {33, H::RestartPanel},
        {34, H::VoipCall},
        {35, H::NoAction},
        {36, H::PortForwardList},
        {37, H::SecureNotes},
        {38, H::Title},
        {39, H::Title},
        {50, H::Title},
        {51, H::NoAction},
        {52, H::Title},
        {53, H::Title},
        {64, H::SubmitFeedback},
        {65, H::VideoChat},
        {66, H::RemoteAudio},
        {67, H::RemoteAudioEndpoint},
        {272, H::Title},
        {273, H::Title},
        {274, H::Title},
        {275, H::ShowRemoteCursor},
        {276, H::ViewOnly},
        {288, H::BlankScreen},
        {289, H::KeyboardBlock},
        {291, H::NoAction},
        {304, H::NoAction},
        {305, H::Screenshot},
        {306, H::NoAction},
        {307, H::Title},
        {308, H::Title},
        {309, H::Title},
        {310, H::RemotePrinting},
        {311, H::EnableKeyboardMapping},
        {312, H::NoAction},
        {313, H::Title},
        {608, H::AddToMyPCs},
        {609, H::RequestAdminRights},
        {610, H::NoAction},
        {624, H::NoAction},
        {625, H::ShareSession},
        {626, H::NoAction},
        {627, H::DisconnectSession},
        {832, H::NoAction},
        {833, H::NoAction},
        {4373, H::AdvancedOptions},
        {4912, H::GetRemoteClipboard},
        {4913, H::SendClipboard},
        {4914, H::InsertCopiedPassword},
        {4932, H::SaveDefaultClipboardMode},
        {5008, H::KeyboardMappingMode},
        {5009, H::KeyboardMappingMode},
    };
    return handlers;
}

// The codes the session's command controller performs by itself: lock the
// workstation, Ctrl+Alt+Del and the blank screen. Only 20 reaches it this
// way; the other two have handlers of their own.
bool commandControllerPerforms(int64_t code) { return code == 20 || code == 21 || code == 288; }

// Both ends are inclusive, so each range below counts last - first + 1 codes.
bool within(int64_t code, int64_t first, int64_t last) { return code >= first && code <= last; }

// Sizes span nine codes, one per entry of `kSizeScales`, with 4360 the always-fit default.
constexpr int64_t kFirstSize = 4352;
constexpr int64_t kLastSize = 4360;
constexpr int64_t kFirstColor = 4368;
constexpr int64_t kLastColor = 4372;
constexpr int64_t kFirstClipboardMode = 4928;
constexpr int64_t kLastClipboardMode = 4931;
constexpr int64_t kFirstClearClipboard = 4944;
constexpr int64_t kLastClearClipboard = 4947;
// Eight timed entries; 856, the default entry, sits just after the range and has its own chain
// handler.
constexpr int64_t kFirstInactivity = 848;
constexpr int64_t kLastInactivity = 855;
constexpr int64_t kInactivityDefault = 856;
constexpr int64_t kFirstStartTab = 800;
constexpr int64_t kLastStartTab = 804;

// Tenths of the remote size for 4352 to 4360; downscale and always-fit
// both ask for the full size.
constexpr std::array<uint32_t, 9> kSizeScales = {5, 9, 10, 12, 15, 17, 20, 10, 10};

}  // namespace

bool MainMenuActions::accepts(MainMenuHandler chainHandler, int64_t code) {
    // Each case tests only its own codes, so a handler outside the chain, such as `Tab`, accepts
    // nothing.
    switch (chainHandler) {
        case H::BinaryPreference: return code == 48 || code == 49 || code == 54 || code == 55 || code == kShortcuts;
        case H::Size: return within(code, kFirstSize, kLastSize);
        case H::Color: return within(code, kFirstColor, kLastColor);
        case H::ClipboardMode: return within(code, kFirstClipboardMode, kLastClipboardMode);
        case H::ClearClipboardOnEnd: return within(code, kFirstClearClipboard, kLastClearClipboard);
        case H::InactivityTimeout: return within(code, kFirstInactivity, kLastInactivity);
        case H::StartSessionTab: return within(code, kFirstStartTab, kLastStartTab);
        case H::InactivityTimeoutDefault: return code == kInactivityDefault;
        default: return false;
    }
}

MainMenuHandler MainMenuActions::handlerFor(int64_t code) {
    // A code's own handler wins before the chain is asked. Example: 4370 is not in the map;
    // BinaryPreference and Size reject it and Color accepts it. 20 is in neither and becomes
    // SessionCommand; 999 becomes None.
    if (const auto own = ownHandlers().find(code); own != ownHandlers().end()) return own->second;
    for (const auto handler : kChain) {
        if (accepts(handler, code)) return handler;
    }
    // 21 and 288 also satisfy `commandControllerPerforms` but never get here, because the map
    // catches them first.
    return commandControllerPerforms(code) ? H::SessionCommand : H::None;
}

const std::vector<int64_t>& MainMenuActions::codes() {
    // Built once from the map's keys, the codes the chain or controller take singly, and every
    // range expanded. No code appears in two of these sources, so sorting alone gives a list
    // without repeats.
    static const std::vector<int64_t> all = [] {
        std::vector<int64_t> list;
        for (const auto& entry : ownHandlers()) list.push_back(entry.first);
        for (int64_t code : {20, 48, 49, 54, 55, 56, 856}) list.push_back(code);
        for (const auto& [first, last] : {std::pair{kFirstSize, kLastSize},
                                          {kFirstColor, kLastColor},
                                          {kFirstClipboardMode, kLastClipboardMode},
                                          {kFirstClearClipboard, kLastClearClipboard},
                                          {kFirstInactivity, kLastInactivity},
                                          {kFirstStartTab, kLastStartTab}}) {
            for (int64_t code = first; code <= last; ++code) list.push_back(code);
        }
        std::sort(list.begin(), list.end());
        return list;
    }();
    return all;
}

// The switch names every enumerator, so the final "?" is reached only by a value outside them,
// such as one cast from an integer.
const char* MainMenuActions::nameOf(MainMenuHandler handler) {
    switch (handler) {
        case H::None: return "none";
        case H::Tab: return "tab";
        case H::Title: return "title";
        case H::NoAction: return "no action";
        case H::CtrlAltDel: return "Ctrl+Alt+Del";
        case H::EmergencyRestart: return "emergency restart";
        case H::RestartPanel: return "restart panel";
        case H::VoipCall: return "voice call";
        case H::PortForwardList: return "port forwarding";
        case H::SecureNotes: return "secure notes";
        case H::SubmitFeedback: return "problem report";
        case H::VideoChat: return "video chat";
        case H::RemoteAudio: return "remote audio";
        case H::RemoteAudioEndpoint: return "remote audio device";
        case H::ShowRemoteCursor: return "remote cursor";
        case H::ViewOnly: return "view only";
        case H::KeyboardBlock: return "remote input block";
        case H::Screenshot: return "screenshot";
        case H::EnableKeyboardMapping: return "keyboard mapping";
        case H::AddToMyPCs: return "add to my computers";
        case H::RequestAdminRights: return "administrator rights";
        case H::ShareSession: return "session transfer";
        case H::DisconnectSession: return "disconnect";
        case H::AdvancedOptions: return "advanced options";
        case H::GetRemoteClipboard: return "get remote clipboard";
        case H::SendClipboard: return "send clipboard";
        case H::InsertCopiedPassword: return "insert copied password";
        case H::BlankScreen: return "blank screen";
        case H::RemotePrinting: return "remote printing";
        case H::SaveDefaultClipboardMode: return "default clipboard mode";
        case H::KeyboardMappingMode: return "keyboard layout";
        case H::BinaryPreference: return "preference";
        case H::Size: return "size";
        case H::Color: return "colour";
        case H::ClipboardMode: return "clipboard mode";
        case H::ClearClipboardOnEnd: return "clear clipboard at end";
        case H::InactivityTimeout: return "inactivity time-out";
        case H::StartSessionTab: return "start tab";
        case H::InactivityTimeoutDefault: return "default inactivity time-out";
        case H::SessionCommand: return "session command";
    }
    return "?";
}

std::optional<MainMenuActions::Size> MainMenuActions::sizeForCode(int64_t code) {
    if (!within(code, kFirstSize, kLastSize)) return std::nullopt;
    // The offset from 4352 indexes `kSizeScales`: 4355 gives 12 tenths; 4359 and 4360 both give
    // 10, and only 4360 sets fitToWindow.
    return Size{kSizeScales[size_t(code - kFirstSize)], code == kDefaultSize};
}

std::optional<uint32_t> MainMenuActions::colorLevelForCode(int64_t code) {
    if (!within(code, kFirstColor, kLastColor)) return std::nullopt;
    // 4368 gives 0 and 4372 gives 4.
    return uint32_t(code - kFirstColor);
}

std::optional<int64_t> MainMenuActions::clipboardModeForCode(int64_t code) {
    if (!within(code, kFirstClipboardMode, kLastClipboardMode)) return std::nullopt;
    // The offset from 4928: 4930 gives 2, remote to local.
    return code - kFirstClipboardMode;
}

std::optional<int64_t> MainMenuActions::clearClipboardOnEndForCode(int64_t code) {
    if (!within(code, kFirstClearClipboard, kLastClearClipboard)) return std::nullopt;
    // Only the range is checked; the stored value is the code itself, so 4945 stays 4945.
    return code;
}

std::optional<int64_t> MainMenuActions::inactivityMinutesForCode(int64_t code) {
    if (!within(code, kFirstInactivity, kLastInactivity)) return std::nullopt;
    // The minutes come from `YelmMenuItemFactory::timeoutByMenuItem`; the range check keeps 856
    // and other codes away from it.
    return YelmMenuItemFactory::timeoutByMenuItem(code);
}

std::optional<int64_t> MainMenuActions::startTabForCode(int64_t code) {
    if (!within(code, kFirstStartTab, kLastStartTab)) return std::nullopt;
    // Like the clear-clipboard entries, the code itself is the value: 802 stays 802.
    return code;
}

std::optional<int64_t> MainMenuActions::keyboardMappingModeForCode(int64_t code) {
    // Only these two codes map; both also route to `KeyboardMappingMode` through the own-handler
    // map.
    if (code == 5008) return 1;
    if (code == 5009) return 2;
    return std::nullopt;
}

}  // namespace viewer
