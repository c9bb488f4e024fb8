/*
 * Tests the text-field models and their widgets. findTextEdit turns a before and after text into
 * one edit, using the caret to choose among equal characters. LimitedTextModel filters each change
 * by length, digit type and masking. PasswordTextModel keeps the real value behind bullets at
 * matching positions. The widget tests check LimitedNSTextField, PasswordTextDelegate,
 * YelmPasswordView, NoxaClickableTextField and the observe and setTextSafely helpers, counting
 * change notices through a recording observer.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QTextEdit>

#include <memory>
#include <string>

#include "WidgetTestWindow.h"
#include "support/QtApplication.h"
#include "viewer/widgets/PasswordTextDelegate.h"
#include "viewer/widgets/TextFieldEditing.h"
#include "viewer/widgets/YelmPasswordView.h"

namespace {

using namespace viewer;

const std::u16string kBullet(1, PasswordTextModel::kBullet);
std::u16string bullets(size_t count) { return std::u16string(count, PasswordTextModel::kBullet); }

TEST(TextEditTest, TheCaretPlacesAChangeAmongEqualCharacters) {
    // Without a caret the common ends decide.
    auto edit = findTextEdit(u"abc", u"abxc");
    EXPECT_EQ(edit.start, 2u);
    EXPECT_EQ(edit.removed, 0u);
    EXPECT_EQ(edit.inserted, u"x");
    // Two of three bullets deleted from the front.
    edit = findTextEdit(bullets(3), bullets(1), 0);
    EXPECT_EQ(edit.start, 0u);
    EXPECT_EQ(edit.removed, 2u);
    // A caret beyond the text is held inside it.
    edit = findTextEdit(u"ab", u"abc", 99);
    EXPECT_EQ(edit.start, 2u);
    EXPECT_EQ(edit.inserted, u"c");
}

// One change to a limited field. value is typed in first, for masked fields. before and after are
// the field's text around the change, and caret is its position after it. shown and expectedValue
// are the displayed text and the real value that should result.
struct LimitedCase {
    const char* name;
    int32_t maxLength;
    bool secure;
    int32_t type;
    std::u16string value;  // before the change (masked fields)
    std::u16string before;
    std::u16string after;
    size_t caret;
    std::u16string shown;
    std::u16string expectedValue;
};

class LimitedTextModelTest : public testing::TestWithParam<LimitedCase> {};

TEST_P(LimitedTextModelTest, Filters) {
    const auto& test = GetParam();
    LimitedTextModel model;
    model.setTextFieldSettingsWithMaxLength(test.maxLength, test.secure, test.type);
    // Masked cases first build the model's real value. Unmasked cases start straight from before.
    if (!test.value.empty()) {
        // Type the starting value in, one character at a time.
        std::u16string shown;
        for (size_t index = 0; index < test.value.size(); ++index) {
            // Each step passes the current text, that text plus the next character, and a caret at
            // the new end. The shown result then feeds the next step.
            shown = model.textDidChange(shown, shown + test.value[index], shown.size() + 1).shown;
        }
        ASSERT_EQ(shown, test.before);
    }
    const auto update = model.textDidChange(test.before, test.after, test.caret);
    EXPECT_EQ(update.shown, test.shown);
    EXPECT_EQ(update.value, test.expectedValue);
}

// 70 characters, more than the 60-character limit of the free-text case.
const std::u16string k70(70, u'x');

// Type 1 keeps digits only and checks every pasted character: "51a26" becomes "5126". A maximum of
// 0 takes nothing, and -1 sets no limit. Masked fields show stars and edit the real value at the
// star's position; with a maximum of 3, a fourth character is dropped. Type 7 keeps all of "a1b2",
// even beyond its maximum of 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitedTextModelTest,
    testing::Values(
        LimitedCase{"SeventhDigitDropped", 6, false, 1, u"", u"123456", u"1234567", 7, u"123456", u"123456"},
        LimitedCase{"LetterAfterDigits", 6, false, 1, u"", u"12", u"12a", 3, u"12", u"12"},
        LimitedCase{"LetterFirst", 6, false, 1, u"", u"", u"a", 1, u"", u""},
        // Every pasted character is checked, not only the last one.
        LimitedCase{"PastedLetterBetweenDigits", 6, false, 1, u"", u"", u"1a2", 3, u"12", u"12"},
        LimitedCase{"PasteInTheMiddle", 6, false, 1, u"", u"56", u"51a26", 4, u"5126", u"5126"},
        LimitedCase{"FreeTextPasteCut", 60, false, 0, u"", u"", k70, 70, k70.substr(0, 60), k70.substr(0, 60)},
        LimitedCase{"NeverConfiguredTakesNothing", 0, false, 0, u"", u"", u"a", 1, u"", u""},
        LimitedCase{"NegativeMaximumIsNoLimit", -1, false, 0, u"", u"", k70, 70, k70, k70},
        LimitedCase{"MaskedTyping", 10, true, 0, u"ab", u"**", u"**c", 3, u"***", u"abc"},
        // Deleting a star removes the character at its place.
        LimitedCase{"MaskedDeleteInTheMiddle", 10, true, 0, u"abc", u"***", u"**", 1, u"**", u"ac"},
        LimitedCase{"MaskedInsertInTheMiddle", 10, true, 0, u"abc", u"***", u"*x**", 2, u"****", u"axbc"},
        LimitedCase{"MaskedCut", 3, true, 0, u"abc", u"***", u"***d", 4, u"***", u"abc"},
        LimitedCase{"MaskedEmptied", 10, true, 0, u"abc", u"***", u"", 0, u"", u""},
        LimitedCase{"OtherTypesTakeAnything", 2, false, 7, u"", u"", u"a1b2", 4, u"a1b2", u"a1b2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PasswordTextModelTest, BulletsKeepTheRealValueAtTheirPositions) {
    PasswordTextModel model;
    std::u16string shown;
    // Types "abc" one letter at a time, each with the caret at the end.
    for (char16_t letter : std::u16string(u"abc")) {
        shown = model.textDidChange(shown, shown + letter, shown.size() + 1).shown;
    }
    EXPECT_EQ(shown, bullets(3));
    EXPECT_EQ(model.valueString(), u"abc");

    // Deleting the first bullet removes the first letter.
    auto update = model.textDidChange(bullets(3), bullets(2), 0);
    EXPECT_EQ(update.value, u"bc");
    // Typing in front of the bullets enters the value there.
    update = model.textDidChange(bullets(2), u"x" + bullets(2), 1);
    EXPECT_EQ(update.value, u"xbc");
    EXPECT_EQ(update.shown, bullets(3));
    EXPECT_EQ(update.caret, 1u);
    // Selecting two of three bullets and deleting them leaves the third.
    update = model.textDidChange(bullets(3), bullets(1), 0);
    EXPECT_EQ(update.value, u"c");
    EXPECT_EQ(update.shown, bullets(1));
}

TEST(PasswordTextModelTest, LimitsClearModeAndShortValues) {
    PasswordTextModel model;
    model.setPassword(std::u16string(40, u'p'));
    // A 41st character is dropped, so the 40-character value stays as it was.
    auto update = model.textDidChange(bullets(40), bullets(40) + u"q", 41);
    EXPECT_EQ(update.value, std::u16string(40, u'p'));

    model.clear();
    // Clear mode shows the value itself, so the shown text and the value agree.
    model.setShouldHide(false);
    update = model.textDidChange(u"", u"secret", 6);
    EXPECT_EQ(update.shown, u"secret");
    EXPECT_EQ(update.value, u"secret");

    // A value shorter than the bullets shown (set behind the field's back)
    // takes a character typed beyond its end at its end.
    model.setShouldHide(true);
    model.setPassword(u"ab");
    // Five bullets are shown for the two-letter value. The typed "x" joins its end as "abx", and
    // the display shrinks to three bullets.
    update = model.textDidChange(bullets(5), bullets(5) + u"x", 6);
    EXPECT_EQ(update.value, u"abx");
    EXPECT_EQ(update.shown, bullets(3));
}

class RecordingObserver : public PasswordTextDelegateProtocol {
public:
    // Counts each didTextChanged notice.
    void didTextChanged(QLineEdit&) override { ++changes; }
    int changes = 0;
};

// Sends one key press per character, with key code 0 and the character as its text, and no key
// release.
void type(QWidget& widget, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(&widget, &press);
    }
}

class TextFieldWidgetTest : public farlink::test::WidgetWindowTest {
protected:
    RecordingObserver observer;
};

TEST_F(TextFieldWidgetTest, DigitsFieldKeepsDigitsFromTypingAndPasting) {
    auto* field = new LimitedNSTextField(window.get());
    window->show();
    field->setTextFieldSettingsWithMaxLength(6, false, LimitedTextModel::kDigits, &observer);
    // The letter is refused while typing, and the pasted "3b4" loses its "b". Of "5678", only 5
    // and 6 fit under the limit of 6.
    type(*field, "12a");
    EXPECT_EQ(field->text(), "12");
    field->insert("3b4");
    EXPECT_EQ(field->text(), "1234");
    type(*field, "5678");
    EXPECT_EQ(field->text(), "123456");
    // 3 typed keys, 1 insert and 4 typed keys make 8: every attempt is reported, including those
    // filtered away.
    EXPECT_EQ(observer.changes, 8);
}

TEST_F(TextFieldWidgetTest, PasswordFieldShowsBulletsAndHidesAgain) {
    auto* field = new PasswordTextDelegate(window.get());
    window->show();
    field->initialize(true, &observer);
    type(*field, "pw1");
    EXPECT_EQ(field->text(), QString::fromStdU16String(bullets(3)));
    EXPECT_EQ(field->valueString(), "pw1");
    field->setCursorPosition(0);
    // Selecting the first two bullets and pressing backspace removes "pw", leaving "1".
    field->setSelection(0, 2);
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &erase);
    EXPECT_EQ(field->valueString(), "1");
    EXPECT_EQ(field->text(), QString::fromStdU16String(kBullet));

    field->setShouldHide(false);
    EXPECT_EQ(field->text(), "1");
    // setPassword changes the value but not the displayed text. hideText then shows five bullets
    // for "other".
    field->setPassword("other");
    EXPECT_EQ(field->text(), "1");
    field->hideText();
    EXPECT_EQ(field->text(), QString::fromStdU16String(bullets(5)));
    // Four notices: the three typed keys and the backspace. Changing the mode, setting the
    // password and hiding send none.
    EXPECT_EQ(observer.changes, 4);
}

TEST_F(TextFieldWidgetTest, PasswordViewErrorAndHelpers) {
    // Takes the error text, the normal border colour and the error border colour.
    auto* view = new YelmPasswordView("wrong", Qt::gray, Qt::red, window.get());
    window->show();
    // The error text stays hidden and the border gray until setError(true), which shows the text
    // and turns the border red; setError(false) undoes both.
    EXPECT_FALSE(view->errorTextField()->isVisible());
    view->setError(true);
    EXPECT_TRUE(view->errorTextField()->isVisible());
    EXPECT_EQ(view->borderColor(), QColor(Qt::red));
    view->setError(false);
    EXPECT_FALSE(view->errorTextField()->isVisible());
    EXPECT_EQ(view->borderColor(), QColor(Qt::gray));

    auto* clickable = new NoxaClickableTextField(window.get());
    int clicks = 0;
    clickable->setOnClick([&] { ++clicks; });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // One left press runs the click callback once.
    QCoreApplication::sendEvent(clickable, &press);
    EXPECT_EQ(clicks, 1);

    QStringList seen;
    // Only the second observer's texts are recorded, so observing again replaces the earlier
    // callback. setTextSafely with nullopt gives the empty text.
    observe(*clickable, [&](const QString& text) { seen << "first:" + text; });
    observe(*clickable, [&](const QString& text) { seen << text; });
    setTextSafely(*clickable, std::string("abc"));
    setTextSafely(*clickable, std::nullopt);
    EXPECT_EQ(seen, (QStringList{"abc", ""}));

    QTextEdit editor(window.get());
    QString last;
    // observe also works on a QTextEdit, reporting its plain text.
    observe(editor, [&](const QString& text) { last = text; });
    editor.setPlainText("note");
    EXPECT_EQ(last, "note");
}

}  // namespace
