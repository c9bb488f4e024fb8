// The interactions menu's decisions without a window.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "viewer/app/sessionwindow/InteractionMenuRules.h"
#include "viewer/clipboard/ClipboardManager.h"

namespace {

namespace menuRules = viewer::InteractionMenuRules;
using viewer::ClipboardManager;

// The applet flag alone picks the nib name, and hasShareScreenEntries judges from that name.
TEST(InteractionMenuRulesTest, OnlyAnAppletSessionGetsTheShareScreenEntries) {
    EXPECT_EQ(menuRules::nibName(true), "InteractionMenu");
    EXPECT_EQ(menuRules::nibName(false), "InteractionMenuNoShareScreen");
    EXPECT_TRUE(menuRules::hasShareScreenEntries(menuRules::nibName(true)));
    EXPECT_FALSE(menuRules::hasShareScreenEntries(menuRules::nibName(false)));
}

TEST(InteractionMenuRulesTest, ShowingFollowsKeyboardMappingSettingClipboardAndPrinting) {
    struct Case {
        const char* name;
        bool supported;
        const char* setting;
        std::optional<uint64_t> clipboard;
        bool printing;
        std::optional<bool> selected;  // also the keyboard's rebuild flag
        std::optional<bool> copyPaste;
    };
    // The setting is read as a boolean: "1" and "YES" are true, and "" and "0" are false.
    // kStatusBoth enables copy and paste, while kStatusOff or no status at all disables it.
    const Case cases[] = {
        // Without keyboard mapping nothing but the enabling is touched.
        {"unsupported", false, "1", ClipboardManager::kStatusOff, true, std::nullopt, std::nullopt},
        {"on", true, "1", ClipboardManager::kStatusBoth, false, true, true},
        {"readsAsTrue", true, "YES", ClipboardManager::kStatusBoth, false, true, true},
        {"emptyIsOff", true, "", ClipboardManager::kStatusBoth, false, false, true},
        {"off", true, "0", ClipboardManager::kStatusBoth, false, false, true},
        {"clipboardOff", true, "1", ClipboardManager::kStatusOff, false, true, false},
        {"noClipboard", true, "1", std::nullopt, false, true, false},
    };
    for (const auto& c : cases) {
        // Each failure is tagged with the row's name.
        SCOPED_TRACE(c.name);
        const auto state = menuRules::showState(menuRules::ShowInputs{.keyboardMappingSupported = c.supported,
                                                              .unicodeKeyTranslationSetting = c.setting,
                                                              .clipboardStatus = c.clipboard,
                                                              .supportsRemotePrinting = c.printing});
        // Keyboard mapping is enabled exactly when it is supported, and remote printing passes its
        // input through unchanged.
        EXPECT_EQ(state.keyboardMappingEnabled, c.supported);
        EXPECT_EQ(state.keyboardMappingSelected, c.selected);
        // The rebuild flag must match the selection, including staying unset when mapping is
        // unsupported.
        EXPECT_EQ(state.reinitKeyboardWithUnicode, c.selected);
        EXPECT_EQ(state.copyPasteEnabled, c.copyPaste);
        EXPECT_EQ(state.remotePrintingEnabled, c.printing);
    }
}

// After a click the title follows the second argument, except that false after false, a start that
// failed, gives no new title.
TEST(InteractionMenuRulesTest, RecordTitleFollowsTheRecordingAndAFailedStartLeavesIt) {
    EXPECT_EQ(menuRules::recordTitleKey(true), "stop_recording");
    EXPECT_EQ(menuRules::recordTitleKey(false), "start_recording");
    EXPECT_EQ(menuRules::recordTitleAfterClick(true, false), "start_recording");
    EXPECT_EQ(menuRules::recordTitleAfterClick(false, true), "stop_recording");
    EXPECT_EQ(menuRules::recordTitleAfterClick(false, false), std::nullopt);
}

}  // namespace
