/*
 * Checks the rules behind two keyboard sheets using only static calls, value models and text
 * lookups, with no window involved. The first test covers how the shortcuts help address is built
 * from a stored template. The second covers the shortcuts message label and the values it stores.
 * The third covers what the mapping-windows warning reports when OK is pressed.
 */
#include "viewer/input/KeyboardSheetsModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using viewer::MappingWindowsWarningModel;
using viewer::ShortcutsMessageModel;

TEST(ShortcutsMessageModelTest, PageAddressTakesTheLanguageAndVersionAndOnlyWebSchemes) {
    struct Case {
        std::string stored;
        std::optional<std::string> opened;
    };
    // Each stored template becomes the opened address as follows: every "l=en" becomes "l=de", the
    // version "7.2" is appended at the very end, and "&os=mac" follows it. For example,
    // "?a=1&l=en&b=l=en" gives "?a=1&l=de&b=l=de7.2&os=mac". The version therefore lands after
    // "v=" only when "v=" ends the template.
    const Case cases[] = {
        {"https://help.example.com/shortcuts?l=en&v=", "https://help.example.com/shortcuts?l=de&v=7.2&os=mac"},
        {"https://help.example.com/shortcuts?v=", "https://help.example.com/shortcuts?v=7.2&os=mac"},
        {"http://help.example.com/?a=1&l=en&b=l=en", "http://help.example.com/?a=1&l=de&b=l=de7.2&os=mac"},
        // A scheme in capitals is refused, as for every address the viewer opens.
        {"HTTP://help.example.com/?l=en", std::nullopt},
        {"", std::nullopt},
        {"file:///etc/passwd?l=en", std::nullopt},
        {"javascript:alert(1)//", std::nullopt},
        {"http:no-host", std::nullopt},
        {"/relative/path?l=en", std::nullopt},
    };
    for (const Case& c : cases) {
        // A refused template gives nullopt rather than an empty string, so the caller can tell
        // "open nothing" from an address.
        EXPECT_EQ(ShortcutsMessageModel::pageAddress(c.stored, "de", "7.2"), c.opened) << c.stored;
    }
}

TEST(ShortcutsMessageModelTest, LabelValuesAndWhenTheSheetShows) {
    // Every key other than the info text comes back unchanged, so a wrong lookup would show up as
    // a key name in the label.
    const auto texts = [](const std::string& key) {
        return key == "shortcuts_warning_info" ? std::string("#productname# keys; see #productname# help") : key;
    };
    // Both "#productname#" tokens are replaced, not only the first.
    EXPECT_EQ(ShortcutsMessageModel::label(texts), "Steerwell keys; see Steerwell help");
    // OK stores "0" when the don't-show-again box is ticked and "1" when it is not; Cancel stores
    // "0" either way.
    EXPECT_EQ(ShortcutsMessageModel::valueAfterOk(true), "0");
    EXPECT_EQ(ShortcutsMessageModel::valueAfterOk(false), "1");
    EXPECT_EQ(ShortcutsMessageModel::valueAfterCancel(), "0");
    // An empty stored value, meaning nothing was ever saved, shows the sheet like "1" does; of
    // these values, "0" is the one that hides it.
    EXPECT_TRUE(ShortcutsMessageModel::shouldShow(""));
    EXPECT_TRUE(ShortcutsMessageModel::shouldShow("1"));
    EXPECT_FALSE(ShortcutsMessageModel::shouldShow("0"));
}

TEST(MappingWindowsWarningModelTest, OkTellsTheDelegateOnlyWhenTheBoxIsShown) {
    struct Case {
        bool delegate, hidden, ticked;
        std::optional<bool> told;
    };
    // Each case gives delegate present, box hidden, box ticked, and what the delegate is told. The
    // tick is passed on only when a delegate exists and the box is shown; otherwise dontShowAgain
    // stays empty. The response is the continue response in every case.
    const Case cases[] = {{true, false, true, true},
                          {true, false, false, false},
                          {true, true, true, std::nullopt},
                          {false, false, true, std::nullopt}};
    for (const Case& c : cases) {
        MappingWindowsWarningModel model;
        model.hideDontShowAgainCb = c.hidden;
        const auto ok = model.ok(c.delegate, c.ticked);
        EXPECT_EQ(ok.response, MappingWindowsWarningModel::kContinueResponse);
        EXPECT_EQ(ok.dontShowAgain, c.told) << c.delegate << c.hidden << c.ticked;
    }
    MappingWindowsWarningModel model;
    const auto texts = [](const std::string& key) { return "text of " + key; };
    // Without a translation set, the message is looked up under WINDOWS_MAPPING_KEYBOARD_WARNING;
    // once informativeTextTranslation is set, it replaces the lookup.
    EXPECT_EQ(model.message(texts), "text of WINDOWS_MAPPING_KEYBOARD_WARNING");
    model.informativeTextTranslation = "permission please";
    EXPECT_EQ(model.message(texts), "permission please");
}

}  // namespace
