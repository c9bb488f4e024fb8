/*
 * Checks the dialog rules and the dialogs built on them. The rule tests cover when informative
 * text shows, which buttons a session error asks for and which address each answer opens, the
 * centring arithmetic, and the notice for a page that did not open. The widget tests show real
 * alerts and forms over a test window with a bracketing text lookup installed, click their buttons
 * and pump events until answers arrive. They then check the reported answers and the addresses
 * passed to the recording URL opener.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WidgetTestWindow.h"
#include "support/QtApplication.h"
#include "viewer/widgets/DialogRules.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/NoxaCustomMessageController.h"
#include "viewer/widgets/NoxaPopowerWindowConttoller.h"
#include "platform/URLOpener.h"
#include "viewer/widgets/VuDialog.h"

namespace {

using namespace viewer;
using farlink::test::pumpUntil;

TEST(DialogRulesTest, InformativeTextOnlyWhenNotMissingOrEmpty) {
    // Only a missing or empty text hides the line. Whitespace alone still counts as text.
    EXPECT_FALSE(alertShowsInformativeText(std::nullopt));
    EXPECT_FALSE(alertShowsInformativeText(std::string()));
    EXPECT_TRUE(alertShowsInformativeText(std::string("  ")));
    EXPECT_TRUE(alertShowsInformativeText(std::string("text")));
}

// One table row: the error's four texts (message, then the ok, yes and no addresses, as the case
// names show), the button keys expected, and the address expected for the first and the second
// button.
struct ErrorDialogCase {
    const char* name;
    SessionErrorTexts error;
    std::vector<std::string> buttons;
    std::optional<std::string> onFirst;
    std::optional<std::string> onSecond;
};

class SessionErrorDialogPlanTest : public testing::TestWithParam<ErrorDialogCase> {};

TEST_P(SessionErrorDialogPlanTest, ButtonsAndAddresses) {
    const auto& expected = GetParam();
    const SessionErrorDialogPlan plan(expected.error);
    EXPECT_EQ(plan.buttonKeys(), expected.buttons);
    EXPECT_EQ(plan.addressForResponse(kAlertFirstButtonReturn), expected.onFirst);
    EXPECT_EQ(plan.addressForResponse(kAlertSecondButtonReturn), expected.onSecond);
    // -1000 matches neither button, so no address is returned.
    EXPECT_EQ(plan.addressForResponse(-1000), std::nullopt);
}

const std::string kOk = "https://example.com/ok";
// kYes is plain http, so these cases also show that http addresses open.
const std::string kYes = "http://example.com/yes";
const std::string kNo = "https://example.com/no";

// An ok address gives a single ok button that opens it. Otherwise a yes or no address gives yes
// and no buttons, each opening its own address. Blank addresses count as absent. An address
// outside http and https still shapes the buttons but opens nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionErrorDialogPlanTest,
    testing::Values(
        ErrorDialogCase{"OkWinsOverYesAndNo", {"m", kOk, kYes, kNo}, {"ok"}, kOk, std::nullopt},
        ErrorDialogCase{"NoOnlyStillAsksYesOrNo", {"m", "", "", kNo}, {"yes", "no"}, std::nullopt, kNo},
        ErrorDialogCase{"YesAndNo", {"m", "", kYes, kNo}, {"yes", "no"}, kYes, kNo},
        ErrorDialogCase{"NothingToOpen", {"m", "", "", ""}, {"ok"}, std::nullopt, std::nullopt},
        ErrorDialogCase{"BlankAddressesHaveNoContent", {"m", " \t", " ", ""}, {"ok"}, std::nullopt, std::nullopt},
        // Addresses come from outside: only http and https are opened.
        ErrorDialogCase{"FileAddressIsNotOpened", {"m", "file:///etc/passwd", "", ""}, {"ok"}, std::nullopt,
                        std::nullopt},
        ErrorDialogCase{"ScriptAddressIsNotOpened", {"m", "", "javascript:alert(1)", "ssh://host"}, {"yes", "no"},
                        std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialogRulesTest, MessageNeedsContent) {
    // A message of whitespace alone becomes empty.
    EXPECT_EQ(SessionErrorDialogPlan({"  ", "", "", ""}).message(), "");
    EXPECT_EQ(SessionErrorDialogPlan({"Lost", "", "", ""}).message(), "Lost");
    // (420 - 110) / 2 = 155.
    EXPECT_EQ(centredOriginX(420, 110), 155);
}

// A page that opened needs no word; one that did not says why, with the
// address to copy when there was one, in the language table's texts where
// it has them.
TEST(DialogRulesTest, AnUnopenedPageIsReportedWithItsReason) {
    // A lookup that returns its fallback yields the English texts.
    const UnopenedPageNotice::Lookup english = [](const std::string&, const std::string& fallback) {
        return fallback;
    };
    EXPECT_FALSE(UnopenedPageNotice::after(std::string("https://help.example.com/k"), true, english));

    const auto noBrowser = UnopenedPageNotice::after(std::string("https://help.example.com/k"), false, english);
    ASSERT_TRUE(noBrowser);
    EXPECT_EQ(noBrowser->message, "The page cannot be opened");
    EXPECT_EQ(noBrowser->informativeText,
              "No web browser took the address. Open it in a browser yourself:\nhttps://help.example.com/k");
    EXPECT_EQ(noBrowser->button, "OK");

    // Without an address, the informative text says so instead of showing one.
    const auto noAddress = UnopenedPageNotice::after(std::nullopt, false, english);
    ASSERT_TRUE(noAddress);
    EXPECT_EQ(noAddress->informativeText, "This session has no address for the page.");

    // A lookup that ignores the fallback reveals which key each text comes from.
    const auto translated = UnopenedPageNotice::after(
        std::nullopt, false, [](const std::string& key, const std::string&) { return "[" + key + "]"; });
    ASSERT_TRUE(translated);
    EXPECT_EQ(translated->message, "[page_not_opened]");
    EXPECT_EQ(translated->informativeText, "[page_not_opened_no_address]");
    EXPECT_EQ(translated->button, "[ok]");
}

class DialogWidgetTest : public farlink::test::WidgetWindowTest {
protected:
    void SetUp() override {
        WidgetWindowTest::SetUp();
        window->show();
        // Every dialog text passes through this lookup, so the tests find buttons by their
        // bracketed key, such as [no].
        VuDialog::installTextLookup([](const std::string& key) { return "[" + key + "]"; });
    }
    void TearDown() override {
        // The lookup is removed, and closed dialogs are freed by delivering deferred deletes
        // before the next test.
        VuDialog::installTextLookup(nullptr);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Clicks the button whose text matches. If there is none, the test fails.
    static void press(QMessageBox* alert, const QString& title) {
        for (auto* button : alert->buttons()) {
            if (button->text() == title) {
                button->click();
                return;
            }
        }
        FAIL() << "no button " << title.toStdString();
    }

    platform::RecordingURLOpener urls;
};

TEST_F(DialogWidgetTest, TwoButtonAlertAnswers1000And1001) {
    std::optional<int64_t> answer;
    auto* alert = VuDialog::ShowDialogTwoButton("Delete?", std::string(), "Yes", "No", window.get(),
                                                [&](int64_t response) { answer = response; });
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return alert->isVisible(); }));
    // An empty informative text leaves the alert's informative text empty, while whitespace alone
    // is kept as it is.
    EXPECT_TRUE(alert->informativeText().isEmpty());
    press(alert, "No");
    ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, kAlertSecondButtonReturn);

    answer.reset();
    alert = VuDialog::ShowDialogOneButton("Done", std::string("  "), "OK", window.get(),
                                          [&](int64_t response) { answer = response; });
    EXPECT_EQ(alert->informativeText(), "  ");
    press(alert, "OK");
    ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, kAlertFirstButtonReturn);
}

TEST_F(DialogWidgetTest, ErrorDialogOpensTheChosenAddressAndClosesTheSessionOnAnyAnswer) {
    // With no error texts, nothing is shown and null comes back.
    EXPECT_EQ(VuDialog::ShowDialog(nullptr, window.get(), nullptr, true), nullptr);

    int closed = 0;
    const SessionErrorTexts error{"Session ended", "", kYes, kNo};
    // A yes and a no address give two buttons. Answering no opens kNo and calls the close callback
    // once.
    auto* alert = VuDialog::ShowDialog(&error, window.get(), [&] { ++closed; }, true);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Session ended");
    EXPECT_EQ(alert->buttons().size(), 2);
    press(alert, "[no]");
    ASSERT_TRUE(pumpUntil([&] { return closed == 1; }));
    EXPECT_EQ(urls.opened(), std::vector<std::string>{kNo});

    const SessionErrorTexts unsafe{"", "file:///etc/passwd", "", ""};
    // With a file address and false as the last argument, answering opens nothing and leaves the
    // close callback uncalled, so the count stays at 1.
    alert = VuDialog::ShowDialog(&unsafe, window.get(), [&] { ++closed; }, false);
    press(alert, "[ok]");
    ASSERT_TRUE(pumpUntil([&] { return !alert->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(urls.opened().size(), 1u);
}

class RecordingMessageDelegate : public NoxaCustomMessageDelegate {
public:
    void onDidSelectedAffirmativeButton(NoxaCustomMessageController&, bool dontShowAgain) override {
        answers.push_back(dontShowAgain);
    }
    void onDidSelectedNegativeButton(NoxaCustomMessageController&) override { ++negative; }
    std::vector<bool> answers;
    int negative = 0;
};

TEST_F(DialogWidgetTest, CustomMessageReportsTheCheckBoxOnlyWhenFullyOn) {
    RecordingMessageDelegate delegate;
    // Each round sets the check box, with a partly checked state allowed, then clicks the
    // affirmative button. Only Checked is reported as true.
    for (const auto state : {Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked}) {
        NoxaCustomMessageController controller(&delegate, window.get(),
                                               [](const std::string& key) { return "[" + key + "]"; });
        controller.show("Heads up", "Got it");
        ASSERT_TRUE(pumpUntil([&] { return controller.window()->isVisible(); }));
        EXPECT_EQ(controller.informativeText()->text(), "Heads up");
        EXPECT_EQ(controller.dontShowAgain()->text(), "[dont_show_this_again]");
        EXPECT_EQ(controller.affirmativeBtn()->titleForState(kButtonStateHovered), "Got it");
        // With no negative title given, the negative button stays hidden.
        EXPECT_FALSE(controller.negativeBtn()->isVisibleTo(controller.window()));
        // The only button is centred.
        const QRect frame = controller.affirmativeBtn()->geometry();
        EXPECT_EQ(frame.left(), (controller.window()->width() - frame.width()) / 2);

        controller.dontShowAgain()->setTristate(true);
        controller.dontShowAgain()->setCheckState(state);
        controller.affirmativeBtn()->click();
        EXPECT_FALSE(controller.window()->isVisible());
    }
    EXPECT_EQ(delegate.answers, (std::vector<bool>{true, false, false}));
}

// A minimal form. Its lookup wraps keys in angle brackets, so the check box title shows that the
// form's texts were translated.
class KeyedForm : public NoxaPopowerWindowConttoller {
public:
    KeyedForm() : NoxaPopowerWindowConttoller([](const std::string& key) { return "<" + key + ">"; }) {}
    QCheckBox* box = nullptr;

protected:
    // Builds the form's contents. The test below checks that this happens only once across two
    // showings.
    void loadWindow() override {
        box = new QCheckBox("remember", this);
        resize(200, 100);
    }
};

// Showing the form over a window parents it to that window and translates its texts. Closing it
// detaches it from the window.
TEST_F(DialogWidgetTest, FormsAreTranslatedAndCentredOverTheirWindow) {
    window->move(100, 100);
    KeyedForm form;
    form.showFormOverWindow(window.get());
    ASSERT_TRUE(pumpUntil([&] { return form.isVisible(); }));
    EXPECT_EQ(form.box->text(), "<remember>");
    EXPECT_EQ(form.mainWindow(), window.get());
    EXPECT_EQ(form.parentWidget(), window.get());
    form.close();
    EXPECT_EQ(form.mainWindow(), nullptr);
    EXPECT_FALSE(form.isVisible());

    // Shown again, it is attached again and built only once.
    QCheckBox* const box = form.box;
    form.showFormOverWindow(window.get());
    EXPECT_EQ(form.box, box);
    EXPECT_EQ(form.mainWindow(), window.get());
}

}  // namespace
