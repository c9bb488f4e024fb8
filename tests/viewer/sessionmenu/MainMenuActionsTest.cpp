// The main menu's action codes: which handler takes each code, and the
// values the settings handlers derive from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <vector>

#include "viewer/sessionmenu/MainMenuActions.h"
#include "viewer/sessionmenu/YelmMenuItemModel.h"

namespace viewer {
namespace {

using H = MainMenuHandler;

// Holds the expected facts for one menu code. The first test checks each field against a separate
// lookup, so a row can fail on its key, its shortcut or its handler independently.
struct ActionRow {
    int64_t code;
    // Compared after value_or(""), so a code with no title key reads as empty. Every row here
    // names a key, so a missing key fails.
    const char* titleKey;
    // Empty where the row expects no shortcut. The match is on exact text, so case matters: 288
    // expects "n" while 4370 expects "M".
    const char* keyEquivalent;
    // Title and NoAction are compared like any other handler here, and their rows still count
    // toward the codes() comparison.
    MainMenuHandler handler;
};

// Every code of the menus: its title key, key equivalent and handler.
const std::vector<ActionRow> kActions = {
    {1, "menu-main.menu-remote-desktop", "1", H::Tab},
    {4, "menu-main.menu-system-shell", "2", H::Tab},
    {5, "menu-main.menu-file-transfer", "3", H::Tab},
    {6, "menu-main.menu-system-info", "4", H::Tab},
    {7, "menu-main.menu-remote-registry", "5", H::Tab},
    {17, "menu-main.menu-remote-desktop.menu-view", "", H::Title},
    {18, "menu-main.menu-remote-desktop.menu-commands", "", H::Title},
    {19, "menu-main.menu-remote-desktop.menu-interactions", "", H::Title},
    {20, "menu-main.menu-remote-desktop.lock-remote-system", "L", H::SessionCommand},
    {21, "menu-main.menu-remote-desktop.send-ctrl-alt-del", "\b", H::CtrlAltDel},
    {32, "menu-main.menu-session-options.title.emergency", "", H::EmergencyRestart},
    {33, "menu-main.menu-session-options.title.restart", "", H::RestartPanel},
    {34, "menu-main.menu-session-options.title.start-voip", "", H::VoipCall},
    {35, "menu-main.menu-session-options.title.rdp", "", H::NoAction},
    {36, "menu-main.menu-session-options.title.port-forward", "", H::PortForwardList},
    {37, "menu-main.menu-session-options.title.secure-notes", "S", H::SecureNotes},
    {38, "menu-main.menu-session-options.title.computer", "", H::Title},
    {39, "menu-main.menu-session-options.title.session", "", H::Title},
    {48, "menu-main.menu-more.title.always-on-top", "", H::BinaryPreference},
    {49, "menu-main.menu-more.title.autohide-bars", "", H::BinaryPreference},
    {50, "menu-main.menu-more.title.start-session", "", H::Title},
    {51, "menu-main.menu-more.title.local-default-printer", "", H::NoAction},
    {52, "menu-main.menu-more.title.video-storage-location", "", H::Title},
    {53, "menu-main.menu-more.title.session-inactivity-timeout", "", H::Title},
    {54, "menu-main.menu-more.title.open-system-details", "", H::BinaryPreference},
    {55, "menu-main.menu-more.title.confirm-end", "", H::BinaryPreference},
    {56, "menu-main.menu-more.title.shortcuts", "", H::BinaryPreference},
    {64, "menu-main.menu-more.title.submit-feedback", "", H::SubmitFeedback},
    {65, "menu-main.menu-session-options.title.start-video", "", H::VideoChat},
    {66, "menu-main.menu-session-options.title.remote-audio-playback", "", H::RemoteAudio},
    {67, "menu-main.menu-session-options.title.remote-audio-endpoint", "", H::RemoteAudioEndpoint},
    {272, "menu-main.menu-remote-desktop.menu-view.menu-size", "", H::Title},
    {273, "menu-main.menu-remote-desktop.menu-view.menu-color", "", H::Title},
    {274, "menu-main.menu-remote-desktop.menu-view.menu-change", "", H::Title},
    {275, "menu-main.menu-remote-desktop.menu-view.show-remote", "T", H::ShowRemoteCursor},
    {276, "menu-main.menu-remote-desktop.menu-view.view-only", "O", H::ViewOnly},
    {288, "menu-main.menu-remote-desktop.menu-commands.blank", "n", H::BlankScreen},
    {289, "menu-main.menu-remote-desktop.menu-commands.block-remote-keyboard", "b", H::KeyboardBlock},
    {291, "menu-main.menu-remote-desktop.menu-commands.unlock-remote", "Q", H::NoAction},
    {304, "menu-main.menu-remote-desktop.menu-interactions.laser", "K", H::NoAction},
    {305, "menu-main.menu-remote-desktop.menu-interactions.take-screenshot", "p", H::Screenshot},
    {306, "menu-main.menu-remote-desktop.menu-interactions.copy-screenshot", "S", H::NoAction},
    {307, "menu-main.menu-remote-desktop.menu-interactions.menu-copy-paste", "", H::Title},
    {308, "menu-main.menu-remote-desktop.menu-interactions.menu-shared-clipboard", "", H::Title},
    {309, "menu-main.menu-remote-desktop.menu-interactions.menu-clear-cliboard", "", H::Title},
    {310, "menu-main.menu-remote-desktop.menu-interactions.enable-printing", "", H::RemotePrinting},
    {311, "menu-main.menu-remote-desktop.menu-interactions.enable-mapping", "", H::EnableKeyboardMapping},
    {312, "menu-main.menu-remote-desktop.menu-interactions.open-vaults", "I", H::NoAction},
    {313, "mapping_keyboard_button", "", H::Title},
    {608, "menu-main.menu-session-options.title.computer-add-pc", "", H::AddToMyPCs},
    {609, "menu-main.menu-session-options.title.computer-request-admin", "", H::RequestAdminRights},
    {610, "menu-main.menu-session-options.title.computer-ask-cred", "", H::NoAction},
    {624, "menu-main.menu-session-options.title.session-survey", "", H::NoAction},
    {625, "menu-main.menu-session-options.title.session-share", "", H::ShareSession},
    {626, "menu-main.menu-session-options.title.session-pause", "", H::NoAction},
    {627, "menu-main.menu-session-options.title.session-disconnect", "", H::DisconnectSession},
    {800, "menu-main.menu-more.title.start-session.remote-desktop", "1", H::StartSessionTab},
    {801, "menu-main.menu-more.title.start-session.system-shell", "2", H::StartSessionTab},
    {802, "menu-main.menu-more.title.start-session.ftp", "3", H::StartSessionTab},
    {803, "menu-main.menu-more.title.start-session.system-info", "4", H::StartSessionTab},
    {804, "menu-main.menu-more.title.start-session.remote-registry", "5", H::StartSessionTab},
    {832, "menu-main.menu-more.title.video-storage-location.default", "", H::NoAction},
    {833, "menu-main.menu-more.title.video-storage-location.custom", "", H::NoAction},
    {848, "menu-main.menu-more.title.session-inactivity-timeout.disabled", "", H::InactivityTimeout},
    {849, "menu-main.menu-more.title.session-inactivity-timeout.5", "", H::InactivityTimeout},
    {850, "menu-main.menu-more.title.session-inactivity-timeout.10", "", H::InactivityTimeout},
    {851, "menu-main.menu-more.title.session-inactivity-timeout.15", "", H::InactivityTimeout},
    {852, "menu-main.menu-more.title.session-inactivity-timeout.20", "", H::InactivityTimeout},
    {853, "menu-main.menu-more.title.session-inactivity-timeout.30", "", H::InactivityTimeout},
    {854, "menu-main.menu-more.title.session-inactivity-timeout.45", "", H::InactivityTimeout},
    {855, "menu-main.menu-more.title.session-inactivity-timeout.60", "", H::InactivityTimeout},
    {856, "menu-main.menu-more.title.session-inactivity-timeout.save", "", H::InactivityTimeoutDefault},
    {4352, "menu-main.menu-remote-desktop.menu-view.menu-size.50", "", H::Size},
    {4353, "menu-main.menu-remote-desktop.menu-view.menu-size.90", "", H::Size},
    {4354, "menu-main.menu-remote-desktop.menu-view.menu-size.100", "", H::Size},
    {4355, "menu-main.menu-remote-desktop.menu-view.menu-size.125", "", H::Size},
    {4356, "menu-main.menu-remote-desktop.menu-view.menu-size.150", "", H::Size},
    {4357, "menu-main.menu-remote-desktop.menu-view.menu-size.175", "", H::Size},
    {4358, "menu-main.menu-remote-desktop.menu-view.menu-size.200", "", H::Size},
    {4359, "menu-main.menu-remote-desktop.menu-view.menu-size.downscale", "", H::Size},
    {4360, "menu-main.menu-remote-desktop.menu-view.menu-size.always-fit", "W", H::Size},
    {4368, "menu-main.menu-remote-desktop.menu-view.menu-color.grayscale", "", H::Color},
    {4369, "menu-main.menu-remote-desktop.menu-view.menu-color.low", "D", H::Color},
    {4370, "menu-main.menu-remote-desktop.menu-view.menu-color.medium", "M", H::Color},
    {4371, "menu-main.menu-remote-desktop.menu-view.menu-color.high", "H", H::Color},
    {4372, "menu-main.menu-remote-desktop.menu-view.menu-color.true", "E", H::Color},
    {4373, "menu-main.menu-remote-desktop.menu-view.menu-color.advanced", "", H::AdvancedOptions},
    {4912, "menu-main.menu-remote-desktop.menu-interactions.menu-copy-paste.get-clipboard", "c", H::GetRemoteClipboard},
    {4913, "menu-main.menu-remote-desktop.menu-interactions.menu-copy-paste.send-clipboard", "v", H::SendClipboard},
    {4914, "menu-main.menu-remote-desktop.menu-interactions.menu-copy-paste.insert-clipboard", "x",
     H::InsertCopiedPassword},
    {4928, "menu-main.menu-remote-desktop.menu-interactions.menu-shared-clipboard.disabled", "g", H::ClipboardMode},
    {4929, "menu-main.menu-remote-desktop.menu-interactions.menu-shared-clipboard.localremote", "", H::ClipboardMode},
    {4930, "menu-main.menu-remote-desktop.menu-interactions.menu-shared-clipboard.remotelocal", "", H::ClipboardMode},
    {4931, "menu-main.menu-remote-desktop.menu-interactions.menu-shared-clipboard.bidirectional", "j",
     H::ClipboardMode},
    {4932, "menu-main.menu-remote-desktop.menu-interactions.menu-shared-clipboard.save", "",
     H::SaveDefaultClipboardMode},
    {4944, "menu-main.menu-remote-desktop.menu-interactions.menu-clear-cliboard.disabled", "", H::ClearClipboardOnEnd},
    {4945, "menu-main.menu-remote-desktop.menu-interactions.menu-clear-cliboard.local", "", H::ClearClipboardOnEnd},
    {4946, "menu-main.menu-remote-desktop.menu-interactions.menu-clear-cliboard.remote", "", H::ClearClipboardOnEnd},
    {4947, "menu-main.menu-remote-desktop.menu-interactions.menu-clear-cliboard.localremote", "",
     H::ClearClipboardOnEnd},
    {5008, "mac_mapping_button", "", H::KeyboardMappingMode},
    {5009, "win_mapping_button", "", H::KeyboardMappingMode},
};

// Walks every row, then checks that the table and codes() hold the same codes. A code added to
// MainMenuActions without a row, or a row whose code codes() omits, fails the vector comparison.
TEST(MainMenuActionsTest, EveryCodeHasItsTitleKeyKeyEquivalentAndHandler) {
    std::vector<int64_t> listed;
    for (const auto& row : kActions) {
        // Labels each failure in this iteration with the code, since the title-key and
        // key-equivalent checks stream no message of their own.
        SCOPED_TRACE(row.code);
        // The model is built only for keyEquivalentForModel. The title key and the handler are
        // looked up from the bare code.
        const YelmMenuItemModel model(row.code);
        // value_or("") lets a missing key compare as empty text without a separate has-value
        // check.
        EXPECT_EQ(YelmMenuItemModel::titleKeyForType(row.code).value_or(""), row.titleKey);
        EXPECT_EQ(YelmMenuItemModel::keyEquivalentForModel(model), row.keyEquivalent);
        // On a mismatch, the message prints nameOf the handler actually returned, so the log shows
        // a name instead of an enum number.
        EXPECT_EQ(MainMenuActions::handlerFor(row.code), row.handler)
            << MainMenuActions::nameOf(MainMenuActions::handlerFor(row.code));
        listed.push_back(row.code);
    }
    // kActions is already ascending, so sorting only guards against rows being reordered. It also
    // means codes() must come back ascending and without repeats, since a repeat changes the
    // vector's length.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(MainMenuActions::codes(), listed);
    // Codes outside the table, the top bar's own button types among them,
    // are dropped.
    for (const int64_t code : {0, 2, 3, 8, 9, 16, 22, 57, 290, 4361, 4374, 4933, 4948, 5010, -1}) {
        // Each probe sits in a gap beside listed codes: 290 between 289 and 291, 4361 just past
        // the last size code 4360, 4374 past 4373, 4933 past 4932 and 5010 past 5009. The probe -1
        // checks that a negative code also maps to None.
        EXPECT_EQ(MainMenuActions::handlerFor(code), H::None) << code;
    }
}

// Offers every listed code to each handler in kChain and counts those whose accepts returns true.
// The count must be exactly one when handlerFor names a chain handler and zero otherwise. So no
// two chain ranges overlap, and no chain handler takes a code routed elsewhere.
TEST(MainMenuActionsTest, TheChainTakesEachCodeAtItsFirstTakerOnly) {
    // Compared as a whole std::array, so both the order and the count of eight handlers matter.
    // The extra parentheses keep the braced list's commas from splitting the macro's arguments.
    EXPECT_EQ(MainMenuActions::kChain,
              (std::array{H::BinaryPreference, H::Size, H::Color, H::ClipboardMode, H::ClearClipboardOnEnd,
                          H::InactivityTimeout, H::StartSessionTab, H::InactivityTimeoutDefault}));
    for (const int64_t code : MainMenuActions::codes()) {
        size_t takers = 0;
        // accepts yields a bool, which adds to the count as 0 or 1.
        for (const auto handler : MainMenuActions::kChain) takers += MainMenuActions::accepts(handler, code);
        // True when the code's own handler is one of the chain's eight.
        const bool chained = std::find(MainMenuActions::kChain.begin(), MainMenuActions::kChain.end(),
                                       MainMenuActions::handlerFor(code)) != MainMenuActions::kChain.end();
        // The unsigned literals match the size_t type of takers in the comparison.
        EXPECT_EQ(takers, chained ? 1u : 0u) << code;
    }
    // Codes with their own handler never reach the chain.
    EXPECT_FALSE(MainMenuActions::accepts(H::Color, 4373));
    EXPECT_FALSE(MainMenuActions::accepts(H::ClipboardMode, 4932));
}

// sizeForCode returns the scale in tenths of the key's percentage, with the fractional tenth
// dropped. For example, 4355, whose key ends in .125, gives 12, and 4357 (.175) gives 17. Both
// 4359 and 4360 give 10, and only 4360, the always-fit entry, sets fitToWindow.
TEST(MainMenuActionsTest, SizesAskForTenthsAndOnlyAlwaysFitFitsTheWindow) {
    // Each tuple is a code, its expected scale and its expected fitToWindow flag.
    const std::vector<std::tuple<int64_t, uint32_t, bool>> sizes = {
        {4352, 5, false},  {4353, 9, false},  {4354, 10, false}, {4355, 12, false}, {4356, 15, false},
        {4357, 17, false}, {4358, 20, false}, {4359, 10, false}, {4360, 10, true},
    };
    for (const auto& [code, scale, fit] : sizes) {
        const auto size = MainMenuActions::sizeForCode(code);
        // ASSERT ends the whole test on an empty result, before the dereferences below could touch
        // it.
        ASSERT_TRUE(size) << code;
        EXPECT_EQ(size->scale, scale) << code;
        EXPECT_EQ(size->fitToWindow, fit) << code;
    }
    // The codes on either side of 4352 to 4360 give no size.
    EXPECT_FALSE(MainMenuActions::sizeForCode(4351));
    EXPECT_FALSE(MainMenuActions::sizeForCode(4361));
    // The default size is the always-fit code, the only size with fitToWindow set.
    EXPECT_EQ(MainMenuActions::kDefaultSize, 4360);
}

// Each settings function turns a code into the value its handler stores, or into an empty optional
// for codes outside its own range. Every case list probes one code below and one code above that
// range.
TEST(MainMenuActionsTest, ValueMappingsOfTheSettingsEntries) {
    struct Mapping {
        // Every mapped function must have exactly this signature to be stored here.
        std::optional<int64_t> (*map)(int64_t);
        // A braced {} as the expected value builds an empty optional, and EXPECT_EQ treats two
        // empty optionals as equal.
        std::vector<std::pair<int64_t, std::optional<int64_t>>> cases;
    };
    // Clipboard modes count 0 to 3 from 4928, while clear-on-end and start-tab pass the code
    // itself through. Inactivity gives the minutes named in the key suffix, with disabled as 0.
    // Keyboard mapping gives 1 and 2 for its two buttons and nothing for 313. The save codes 4932
    // and 856 map to nothing.
    const std::vector<Mapping> mappings = {
        {MainMenuActions::clipboardModeForCode, {{4927, {}}, {4928, 0}, {4929, 1}, {4930, 2}, {4931, 3}, {4932, {}}}},
        {MainMenuActions::clearClipboardOnEndForCode,
         {{4943, {}}, {4944, 4944}, {4945, 4945}, {4946, 4946}, {4947, 4947}, {4948, {}}}},
        {MainMenuActions::inactivityMinutesForCode,
         {{847, {}}, {848, 0}, {849, 5}, {850, 10}, {851, 15}, {852, 20}, {853, 30}, {854, 45}, {855, 60}, {856, {}}}},
        {MainMenuActions::startTabForCode, {{799, {}}, {800, 800}, {802, 802}, {804, 804}, {805, {}}}},
        {MainMenuActions::keyboardMappingModeForCode, {{5007, {}}, {5008, 1}, {5009, 2}, {5010, {}}, {313, {}}}},
    };
    for (const auto& mapping : mappings) {
        for (const auto& [code, expected] : mapping.cases) EXPECT_EQ(mapping.map(code), expected) << code;
    }
    // Colour levels are the offset from 4368, so grayscale (4368) gives 0 and true colour (4372)
    // gives 4.
    for (int64_t code = 4368; code <= 4372; ++code) {
        EXPECT_EQ(MainMenuActions::colorLevelForCode(code), uint32_t(code - 4368)) << code;
    }
    // The advanced-options code that follows the five levels gives no level.
    EXPECT_FALSE(MainMenuActions::colorLevelForCode(4373));
}

}  // namespace
}  // namespace viewer
