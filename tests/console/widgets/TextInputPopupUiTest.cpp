/*
 * Drives the text-input popup inside a shown main window and checks when its OK button turns on,
 * and what happens when the success callback refuses a value. The fixture gets the shared Qt
 * application before the window is built. It then sizes and shows the window so the popup has a
 * parent to present from. Key presses go straight to the value field, so typing passes through the
 * field's own edit handling rather than setValue. The first test relies on that to tell a real
 * edit from a preset value. The second test also saves a picture of the refused state into the
 * gallery folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>

#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaTextField.h"
#include "console/widgets/NoxaTextInputPopup.h"
#include "support/QtApplication.h"

namespace {

using namespace console;

// Sends one key press per character, with the character as the event text. The key code is Space
// for a blank and A for anything else, so only the text carries the actual character.
void typeText(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c == ' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

class TextInputPopupTest : public testing::Test {
protected:
    // application is declared before window, so it is initialised first and the QApplication
    // exists before the QMainWindow is constructed.
    TextInputPopupTest() : application(farlink::test::qtApplication()) {
        window.resize(640, 420);
        window.show();
    }
    QApplication& application;
    QMainWindow window;
};

TEST_F(TextInputPopupTest, OkNeedsAnEditWithContent) {
    NoxaTextInputPopup popup(kNoxaAlertInformation, "Rename group", "A new name for the group.");
    popup.setValue("Servers");
    // The popup is presented as a sheet that is window-modal to the main window.
    popup.presentFromParentVC(&window);
    ASSERT_TRUE(popup.sheet());
    EXPECT_EQ(popup.sheet()->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(popup.okButton()->isControlEnabled()) << "a preset value is not an edit";
    popup.valueField()->clear();
    // A value made only of blanks still leaves OK off after clearing.
    typeText(popup.valueField(), "   ");
    EXPECT_FALSE(popup.okButton()->isControlEnabled());
    // One visible character after the blanks is enough to enable OK.
    typeText(popup.valueField(), "x");
    EXPECT_TRUE(popup.okButton()->isControlEnabled());
    popup.dismissFromParentVC();
}

TEST_F(TextInputPopupTest, RefusedValueKeepsThePopupOpenWithOrWithoutAMessage) {
    NoxaTextInputPopup popup(kNoxaAlertWarning, "New group", "Name the group.");
    int asked = 0;
    // The callback counts each call and sets an error text only for "taken". It allows closing
    // only for "free", so "other" is refused with no message at all.
    popup.setDoSuccessAndShouldClose([&](NoxaTextInputPopup& self, std::optional<QString>& error) {
        ++asked;
        if (self.value() == "taken") error = QStringLiteral("That name is in use.");
        return self.value() == "free";
    });
    popup.presentFromParentVC(&window);
    popup.setValue("taken");
    // okAction is called directly, which works even though setValue alone leaves OK disabled, as
    // the first test shows.
    popup.okAction();
    EXPECT_TRUE(popup.sheet());
    EXPECT_EQ(popup.valueField()->errorLabel()->text(), "That name is in use.");
    // FARLINK_GALLERY_DIR comes from the build; mkpath creates the folder when it is missing.
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(popup.grab().save(folder + "/text-input-popup-refused.png"));
    popup.setValue("other");
    popup.okAction();
    EXPECT_TRUE(popup.sheet());
    // The label may have been removed or merely emptied, and either counts as showing nothing.
    EXPECT_TRUE(!popup.valueField()->errorLabel() || popup.valueField()->errorLabel()->text().isEmpty())
        << "no message, nothing shown";
    popup.setValue("free");
    popup.okAction();
    EXPECT_FALSE(popup.sheet());
    // Three okAction calls, three callback calls, including the two refusals.
    EXPECT_EQ(asked, 3);

    // Built with the plain number 7 as its alert kind, the popup keeps its icon view hidden.
    NoxaTextInputPopup odd(7, "Odd", "No colour.");
    EXPECT_TRUE(odd.iconView()->isHidden());
}

}  // namespace
