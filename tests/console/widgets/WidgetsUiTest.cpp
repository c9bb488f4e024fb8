/*
 * Exercises the console's kit widgets: buttons, check boxes, radios, text fields, the secure
 * field, the outline view, popovers and the badge. Each test runs inside a fresh top-level widget
 * that has the light kit palette. Clicks and typing are synthetic events sent with
 * QApplication::sendEvent, so they need no running event loop. Tests that wait for animations,
 * focus changes or deferred deletion use pumpUntil to run the loop until a condition holds. Many
 * checks compare the kit's own state and look (currentState, currentLook) with Qt's flags, because
 * the kit keeps its enabled state apart from QWidget::isEnabled.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStandardItemModel>
#include <QWindow>

#include <memory>

#include "KitPalettes.h"
#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaBadgeView.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaOutlineView.h"
#include "console/widgets/NoxaPopoverController.h"
#include "console/widgets/NoxaRadioButton.h"
#include "console/widgets/NoxaSecureTextField.h"
#include "console/widgets/NoxaTextField.h"
#include "noxautils/uiqt/IconSource.h"
#include "support/QtApplication.h"

namespace {

using namespace console;
using UiState = console::NoxaControlState;

class KitWidgetTest : public testing::Test {
protected:
    // Creates the application before any widget and builds a new window per test, so a palette
    // switch in one test cannot leak into the next.
    void SetUp() override {
        farlink::test::qtApplication();
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        window->setPalette(farlink::test::lightKitPalette());
    }

    std::unique_ptr<QWidget> window;
};

// A press then a release at the same local point, default (5,5), which QAbstractButton treats as a
// click. The global position is mapped from the widget so handlers that read it see a matching
// value.
void click(QWidget& widget, Qt::MouseButton button = Qt::LeftButton, QPoint at = {5, 5}) {
    const QPointF local(at);
    const QPointF global = widget.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// Key code 0 with the character as text: a line edit inserts the event's text, so each character
// is typed whatever the key code.
void type(QWidget& widget, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&widget, &press);
    }
}

TEST_F(KitWidgetTest, DisabledButtonKeepsQtsFlagButRefusesMouseAndFocus) {
    NoxaButton button("Save", window.get());
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    button.setControlEnabled(false);
    // The kit's disabled state leaves Qt's enabled flag on. It stops mouse and focus instead,
    // through the transparent-for-mouse attribute and NoFocus.
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(button.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button.currentState(), UiState::disabled);
    button.setControlEnabled(true);
    EXPECT_EQ(button.currentState(), UiState::normal);
    EXPECT_FALSE(button.testAttribute(Qt::WA_TransparentForMouseEvents));
    click(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.currentState(), UiState::hover);
    // Width hint is the title's advance plus 12 plus kButtonExtraWidth. For example, a 30-pixel
    // title gives 42 plus that constant.
    EXPECT_EQ(button.sizeHint().width(),
              QFontMetrics(button.font()).horizontalAdvance("Save") + 12 + static_cast<int>(kButtonExtraWidth));
}

TEST_F(KitWidgetTest, AButtonThatQtDisablesLooksDisabled) {
    // However a caller or a parent disables it, in each of the three looks.
    auto* holder = new QWidget(window.get());
    holder->setGeometry(0, 0, 200, 60);
    NoxaButton button("OK", holder);
    button.setGeometry(10, 10, 120, 30);
    window->show();
    // The fill as drawn, left of the title.
    const auto drawnFill = [&] { return button.grab().toImage().pixelColor(4, button.height() / 2).name(); };
    // The fill the kit defines for a state, resolved to a concrete colour so it can be compared
    // with the drawn pixel.
    const auto kitFill = [&](UiState state) {
        return button.lookColor(button.colors().at(state).backgroundColor)->name();
    };
    for (const char* look : {"primary", "secondary", "borderless"}) {
        SCOPED_TRACE(look);
        // Both flags are set on every pass so exactly one look is active. The disabled colours are
        // then read for that look.
        button.setIsSecondary(std::string(look) == "secondary");
        button.setIsBorderless(std::string(look) == "borderless");
        const NoxaControlColorSet disabled = button.colors().at(UiState::disabled);
        button.setEnabled(false);
        EXPECT_EQ(button.currentLook().text, disabled.textColor);
        EXPECT_EQ(button.currentLook().background, disabled.backgroundColor);
        if (std::string(look) == "primary") EXPECT_EQ(drawnFill(), kitFill(UiState::disabled));
        button.setEnabled(true);
        EXPECT_EQ(button.currentLook().text, button.colors().at(UiState::normal).textColor);
        if (std::string(look) == "primary") EXPECT_EQ(drawnFill(), kitFill(UiState::normal));
        // Disabling the parent disables the child in Qt, and the kit look must follow that just as
        // it follows a direct setEnabled.
        holder->setEnabled(false);
        EXPECT_EQ(button.currentLook().text, disabled.textColor);
        holder->setEnabled(true);
        EXPECT_EQ(button.currentLook().text, button.colors().at(UiState::normal).textColor);
    }
}

TEST_F(KitWidgetTest, ButtonWhoseActionDeletesItSurvivesTheRelease) {
    auto* button = new NoxaButton("Close", window.get());
    QPointer<NoxaButton> watch(button);
    // The slot deletes the button while the click's release event is still being handled. The test
    // passes if the click returns without touching the freed button and the QPointer reads null.
    QObject::connect(button, &QAbstractButton::clicked, [button] { delete button; });
    click(*button);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(KitWidgetTest, LayerColoursFollowTheAppearanceOnTheNextStateChange) {
    NoxaButton button("Go", window.get());
    // The normal background is resolved under the light palette, before the switch.
    const auto lightNormal = button.lookColor(button.currentLook().background);
    // Only the palette changes. The button reports the dark appearance at once, but its layer
    // colours are read again only at the next state change, here hover.
    window->setPalette(farlink::test::darkKitPalette());
    EXPECT_EQ(button.appearance(), Appearance::dark);
    button.setCurrentState(UiState::hover);
    EXPECT_EQ(button.lookColor(button.currentLook().background),
              namedColor("button_background_hover", Appearance::dark));
    EXPECT_NE(lightNormal, namedColor("button_background", Appearance::dark));
    // Secondary after borderless: a 1-point border in the secondary colour.
    button.setIsBorderless(true);
    button.setIsSecondary(true);
    // The two looks exclude each other: secondary, set last, turns borderless off.
    EXPECT_FALSE(button.isBorderless());
    EXPECT_EQ(button.currentLook().borderWidth, 1);
    EXPECT_EQ(button.currentLook().border, KitColor::named("secondary_button_border_hover"));
}

TEST_F(KitWidgetTest, CheckBoxMixedAndRadioGroups) {
    NoxaCheckBox box("Remember", window.get());
    // Mixed shows the partial icon. A click from mixed goes to on, and the next click goes to off.
    box.setCheckValue(CheckState::mixed);
    EXPECT_EQ(box.currentLook().iconName, "checkbox_partial");
    click(box);
    EXPECT_EQ(box.checkValue(), CheckState::on);
    EXPECT_EQ(box.currentLook().iconName, "checkbox_checked");
    click(box);
    EXPECT_EQ(box.checkValue(), CheckState::off);

    QObject target;
    NoxaRadioButton first("A", window.get());
    NoxaRadioButton second("B", window.get());
    NoxaRadioButton keyed("C", window.get());
    // All three share one target and action, so grouping comes only from the group key.
    for (auto* radio : {&first, &second, &keyed}) {
        radio->setTarget(&target);
        radio->setAction("deleteLater");
    }
    // first and second keep the default key and form one group, while keyed alone forms another.
    keyed.setGroupKey("other");
    click(first);
    EXPECT_TRUE(first.isChecked());
    click(second);
    EXPECT_TRUE(second.isChecked());
    EXPECT_FALSE(first.isChecked());
    click(keyed);
    EXPECT_TRUE(keyed.isChecked());
    EXPECT_TRUE(second.isChecked()) << "a different key is a different group";
    click(second);
    EXPECT_TRUE(second.isChecked()) << "a click on a radio that is on leaves it on";
    EXPECT_EQ(second.currentLook().iconName, "radio_on");
}

TEST_F(KitWidgetTest, TextFieldErrorClearButtonAndDelegate) {
    // Counts every text change the field reports to its delegate.
    struct Delegate : NoxaTextFieldDelegate {
        int changes = 0;
        void controlTextDidChange(QLineEdit&) override { ++changes; }
    };
    auto delegate = std::make_shared<Delegate>();
    NoxaTextField field(window.get());
    field.setGeometry(10, 10, 200, 30);
    field.setDelegate(delegate);
    field.setEnableClearButton(true);
    window->show();
    // With no validate block set, validation passes and no error label is created.
    EXPECT_TRUE(field.validate());
    EXPECT_FALSE(field.errorLabel());

    ASSERT_TRUE(field.clearButton());
    // The clear button exists once enabled but stays hidden while the text is empty.
    EXPECT_FALSE(field.clearButton()->isVisible());
    type(field, "ab");
    EXPECT_TRUE(field.clearButton()->isVisible());
    // Each typed character is one delegate change: two characters, two calls.
    EXPECT_EQ(delegate->changes, 2);

    // The rule fails texts under 3 characters. The field holds "ab", 2 characters, so validate
    // fails and the field enters the error state.
    field.setValidateBlock([](const std::string& text) -> std::optional<std::string> {
        if (text.size() < 3) return "Too short";
        return std::nullopt;
    });
    EXPECT_FALSE(field.validate());
    EXPECT_EQ(field.currentState(), UiState::error);
    ASSERT_TRUE(field.errorLabel());
    EXPECT_EQ(field.errorLabel()->text(), "Too short");
    ASSERT_TRUE(field.errorIcon());
    // The error icon takes the last 30 pixels of the 200-wide, 30-high field: x = 200 − 30 = 170.
    EXPECT_EQ(field.errorIcon()->geometry(), QRect(170, 0, 30, 30));
    // The message box sits right under the field, as big as the label plus 4.
    const QSize natural = field.errorLabel()->sizeHint();
    // Its origin is the field's (10,10) moved down by the field's height of 30, giving y = 40 in
    // the window's coordinates.
    EXPECT_EQ(field.errorContainer()->geometry(),
              QRect(10, 40, natural.width() + 4, natural.height() + 4));
    QLabel* shown = field.errorLabel();
    field.showErrorMessage(QString("Still wrong"));
    EXPECT_EQ(field.errorLabel(), shown) << "a new message replaces the text in place";

    // A QPointer is used because the container is not deleted inside clearText but later, once it
    // has slid away.
    QPointer<QWidget> container = field.errorContainer();
    // clearText counts as an edit: the delegate sees a third change, the error icon and label go
    // at once, and the field becomes active rather than normal.
    field.clearText();
    EXPECT_EQ(field.currentState(), UiState::active);
    EXPECT_FALSE(field.errorIcon());
    EXPECT_FALSE(field.errorLabel());
    EXPECT_FALSE(field.clearButton()->isVisible());
    EXPECT_EQ(delegate->changes, 3) << "clearing reaches the delegate as a change";
    EXPECT_TRUE(farlink::test::pumpUntil([&] { return container.isNull(); })) << "the message slides away";

    // A disabled field refuses focus and mouse like the button does. An error shown while disabled
    // leaves no error icon after re-enabling, and the state returns to normal.
    field.setControlEnabled(false);
    EXPECT_EQ(field.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(field.testAttribute(Qt::WA_TransparentForMouseEvents));
    field.showErrorMessage(QString("x"));
    field.setControlEnabled(true);
    EXPECT_EQ(field.currentState(), UiState::normal);
    EXPECT_FALSE(field.errorIcon());

    // A 16×16 image sits 8 in from the left and is centred in the 30-high field: (30 − 16) / 2 =
    // 7. Text then starts at 8 + 16 + 8 = 32.
    field.setLeftAccessoryImage(QImage(16, 16, QImage::Format_ARGB32));
    ASSERT_TRUE(field.leftImageView());
    EXPECT_EQ(field.leftImageView()->geometry(), QRect(8, 7, 16, 16));
    EXPECT_EQ(field.textMargins().left(), 32);
    // Removing the image drops its view and restores the plain 8-pixel left margin.
    field.setLeftAccessoryImage(std::nullopt);
    EXPECT_FALSE(field.leftImageView());
    EXPECT_EQ(field.textMargins().left(), 8);
}

TEST_F(KitWidgetTest, RegexFormatterRefusesEditsThatDoNotMatchWhole) {
    NoxaTextField field(window.get());
    // The formatter is parented to the field, so Qt deletes it with the field.
    auto* formatter = new NoxaRegexFormater(&field);
    field.setValidator(formatter);
    // With no expression set, every edit passes.
    type(field, "a1");
    EXPECT_EQ(field.text(), "a1") << "no expression lets every edit pass";
    field.clear();
    formatter->setRegex(QString("[0-9]*"));
    // Each keystroke is checked against the whole text. The 'a' would make "12a", which is not all
    // digits, so it is refused, and the '3' that follows still goes in.
    type(field, "12a3");
    EXPECT_EQ(field.text(), "123");
    int position = 0;
    QString partial = "12a";
    EXPECT_EQ(formatter->validate(partial, position), QValidator::Invalid) << "the whole text must match";
}

TEST_F(KitWidgetTest, SecureFieldMasksCopiesOnlyInPlainAndSwapsItsButtonDuringErrors) {
    NoxaSecureTextField field(window.get());
    field.setGeometry(0, 0, 200, 30);
    window->show();
    std::string seen;
    // The rule records the text it receives and always fails.
    field.setValidateBlock([&](const std::string& text) -> std::optional<std::string> {
        seen = text;
        return "Wrong password";
    });
    type(field, "s3cret");
    // The text starts masked. The right margin of 8 + 30 leaves room for the 30-wide show/hide
    // button.
    EXPECT_EQ(field.echoMode(), QLineEdit::Password);
    EXPECT_NE(field.displayText(), "s3cret");
    EXPECT_EQ(field.textMargins().right(), 8 + 30);
    ASSERT_TRUE(field.displayTextButton());
    EXPECT_EQ(field.displayTextButton()->iconName(), "show");

    // Revealing the text moves focus away from the field, so it no longer has focus afterwards.
    field.setFocus();
    field.setTextVisible(true);
    EXPECT_EQ(field.text(), "s3cret");
    EXPECT_FALSE(field.hasFocus());
    EXPECT_EQ(field.displayText(), "s3cret");
    EXPECT_EQ(field.displayTextButton()->iconName(), "hide");
    // toggleVisibility masks the text again, and the stored text is unchanged either way.
    field.toggleVisibility();
    EXPECT_EQ(field.text(), "s3cret");
    EXPECT_EQ(field.echoMode(), QLineEdit::Password);

    // The rule receives the real text, not the mask. While the error shows, the show button is
    // hidden and the error icon appears in its place.
    EXPECT_FALSE(field.validate());
    EXPECT_EQ(seen, "s3cret") << "the rule sees the real text";
    EXPECT_FALSE(field.displayTextButton()->isVisible());
    ASSERT_TRUE(field.errorIcon());
    EXPECT_TRUE(field.errorIcon()->isVisible());
    // A further keystroke ends the error state: the error icon is deleted and the show button
    // returns.
    type(field, "!");
    EXPECT_TRUE(field.displayTextButton()->isVisible());
    EXPECT_FALSE(field.errorIcon());
}

TEST_F(KitWidgetTest, OutlineReportsRowsAndMinusOneBelowTheLast) {
    QStandardItemModel model;
    auto* parent = new QStandardItem("Group");
    parent->appendRow(new QStandardItem("Device"));
    model.appendRow(parent);
    model.appendRow(new QStandardItem("Other"));
    NoxaOutlineView outline(window.get());
    outline.setModel(&model);
    outline.setGeometry(0, 0, 300, 200);
    outline.expandAll();
    window->show();
    std::vector<int> rows;
    // The callback receives the visible row index. After expandAll the child "Device" is row 1,
    // and a click below the last row reports -1.
    outline.setDidRightClickTableRow([&](int row, int, QPoint) { rows.push_back(row); });
    // visualRect is in viewport coordinates, so the clicks are sent to the viewport rather than to
    // the view.
    const QRect second = outline.visualRect(model.index(0, 0, model.index(0, 0)));
    click(*outline.viewport(), Qt::RightButton, second.center());
    // (10,190) lies below the third and last visible row in the 200-high view.
    click(*outline.viewport(), Qt::RightButton, QPoint(10, 190));
    EXPECT_EQ(rows, (std::vector<int>{1, -1}));
}

TEST_F(KitWidgetTest, PopoverClosesOnceWhenAnotherWindowTakesTheFocus) {
    auto* content = new QWidget;
    content->setFixedSize(300, 200);
    auto popover = NoxaPopoverController::initWithView(content);
    // QPointer tracks the popover's window, which is deleted some time after the popover closes.
    QPointer<QWidget> popoverWindow = popover->window();
    int completions = 0;
    window->show();
    popover->presentWindowOnPosition({50, 50}, false, [&](NoxaPopoverController&) { ++completions; });
    EXPECT_TRUE(popover->isShown());
    // The weak_ptr observes the controller's lifetime without extending it, so the test can see
    // when the controller releases itself.
    std::weak_ptr<NoxaPopoverController> watch = popover;
    popover.reset();
    ASSERT_FALSE(watch.expired()) << "a shown popover keeps itself";
    // Activating the main window takes focus away from the popover's window, which should close
    // the popover.
    window->activateWindow();
    window->windowHandle()->requestActivate();
    EXPECT_TRUE(farlink::test::pumpUntil([&] { return completions > 0; }));
    // The controller and its window may go after the completion runs, so the test waits separately
    // until both are gone.
    EXPECT_TRUE(farlink::test::pumpUntil([&] { return watch.expired() && popoverWindow.isNull(); }));
    EXPECT_EQ(completions, 1);
}

TEST_F(KitWidgetTest, PopoverInsideAWindowStaysInItAndClosesOnAClickElsewhere) {
    auto* content = new QWidget;
    content->setFixedSize(300, 200);
    auto* inside = new QWidget(content);
    inside->setGeometry(10, 10, 50, 50);
    window->show();
    // With the main window as host, the popover window becomes a child widget of it.
    auto popover = NoxaPopoverController::initWithView(content, window.get());
    int completions = 0;
    // Right-aligned at a point 250 above the window's bottom edge: moved up
    // to lie inside, as a window does on its screen.
    popover->presentWindowOnPosition(window->mapToGlobal(QPoint(350, 250)), true,
                                     [&](NoxaPopoverController&) { ++completions; });
    QWidget* shown = popover->window();
    EXPECT_EQ(shown->parentWidget(), window.get());
    EXPECT_TRUE(shown->isVisible());
    // Right-aligned at x 350 gives x = 350 − 300 = 50. A top at 250 with height 200 would end at
    // 450, past the 300-high window, so it moves up to 300 − 200 = 100.
    EXPECT_EQ(shown->geometry(), QRect(50, 100, 300, 200));
    // inside is a child of the content, so this click lands within the popover.
    click(*inside);
    EXPECT_TRUE(popover->isShown()) << "a click inside keeps it";
    // (390,5) is inside the window but right of the popover, which spans x 50 to 350.
    click(*window, Qt::LeftButton, QPoint(390, 5));
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(completions, 1);
}

TEST_F(KitWidgetTest, BadgeSizeAndIconsFromTheTheme) {
    NoxaBadgeView badge(window.get());
    QFont font = badge.badgeFont();
    font.setPointSizeF(11);
    badge.setBadgeFont(font);
    EXPECT_EQ(badge.sizeHint(), QSize(17, 17));
    // Every icon these controls draw comes from the theme or the font.
    for (const char* name : {"checkbox", "checkbox_partial", "checkbox_checked", "radio_off", "radio_on",
                             "status_critical", "close", "show", "hide", "pointer_right", "pointer_down"}) {
        EXPECT_FALSE(noxa::ui::iconImage(name, 14, Qt::black).isNull()) << name;
    }
    // An unknown name yields a null image rather than a fallback icon.
    EXPECT_TRUE(noxa::ui::iconImage("no_such_icon", 14, Qt::black).isNull());
    // Open Sans is one of the project's dependencies.
    EXPECT_EQ(QFontInfo(openSansFont(13, OpenSansFace::bold)).family(), "Open Sans");
}

}  // namespace
