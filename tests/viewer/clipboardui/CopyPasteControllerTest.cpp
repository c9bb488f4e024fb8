/*
 * Tests for the copy-paste popup menu. Each parameter pairs a button getter with the name the
 * delegate should record and the title the translator should give it. The translator prefixes "T:"
 * to each key, so titles show which key a button asked for. A click reports once to the delegate
 * and hides both the menu and the interaction popover it is parented to. With no delegate and no
 * translator, a click only closes the menu.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

#include "support/QtApplication.h"
#include "viewer/clipboardui/CopyPasteController.h"

namespace {

using viewer::CopyPasteController;
using viewer::VuMenuButton;

// Records one word per callback, so the test can check that exactly one choice was reported.
class Delegate : public viewer::CopyPasteDelegate {
public:
    void onGetRemoteClipboardSelected() override { choices.push_back("get"); }
    void onSendRemoteClipboardSelected() override { choices.push_back("send"); }
    void onInsertedCopiedPasswordSelected() override { choices.push_back("insert"); }
    std::vector<std::string> choices;
};

struct Choice {
    // Pointer to the controller's const getter, called on the menu under test with .* syntax.
    VuMenuButton* (CopyPasteController::*entry)() const;
    const char* reported;
    const char* title;
};

class CopyPasteChoiceTest : public testing::TestWithParam<Choice> {
protected:
    void SetUp() override { farlink::test::qtApplication(); }
};

TEST_P(CopyPasteChoiceTest, ChoiceIsReportedAndClosesBothMenus) {
    const Choice choice = GetParam();
    QWidget anchor;
    anchor.resize(200, 30);
    anchor.show();
    viewer::VuPopoverV2 interactionMenu;
    interactionMenu.resize(100, 100);
    interactionMenu.showPopup(&anchor);
    Delegate delegate;
    // The translator turns "get_clipboard" into "T:get_clipboard", which the title check expects.
    CopyPasteController menu(&delegate, [](const std::string& key) { return "T:" + key; });
    // With the popover as parent, the test expects a choice to hide the popover as well as the
    // menu.
    menu.setParent(&interactionMenu);
    menu.showPopup(&anchor);
    ASSERT_TRUE(menu.IsShown());
    ASSERT_TRUE(interactionMenu.IsShown());

    VuMenuButton* entry = (menu.*choice.entry)();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text().toStdString(), choice.title);
    entry->click();
    EXPECT_EQ(delegate.choices, std::vector<std::string>{choice.reported});
    EXPECT_FALSE(menu.IsShown());
    EXPECT_FALSE(interactionMenu.IsShown());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, CopyPasteChoiceTest,
    testing::Values(Choice{&CopyPasteController::getRemoteClipboardBtn, "get", "T:get_clipboard"},
                    Choice{&CopyPasteController::sendLocalClipboardBtn, "send", "T:send_clipboard"},
                    Choice{&CopyPasteController::insertCopiedPasswdBtn, "insert", "T:insert_copied_passwd"}));

TEST(CopyPasteController, WithoutDelegateAChoiceOnlyCloses) {
    farlink::test::qtApplication();
    QWidget anchor;
    anchor.show();
    // Both callbacks are null, so a click has no one to report to and must only close the menu.
    CopyPasteController menu(nullptr, nullptr);
    menu.showPopup(&anchor);
    menu.sendLocalClipboardBtn()->click();
    EXPECT_FALSE(menu.IsShown());
}

}  // namespace
