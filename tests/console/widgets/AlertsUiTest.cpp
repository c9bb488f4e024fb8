/*
 * Drives the alert widgets on screen: the frameless application-modal NoxaAlert, the window-modal
 * sheet alerts built on QMessageBox, and the length-limited formatters that switch a button on.
 * Every test first makes sure a Qt application exists, since no widget can be built without one.
 * The tests act on the widgets by sending key events or clicking buttons, then check visibility,
 * modality, geometry, icons and the answers passed to callbacks. The gallery test also saves
 * screenshots into a folder fixed when the tests are built, and the sheet tests click a button on
 * each box they open.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QKeyEvent>
#include <QPainter>

#include <vector>

#include "console/widgets/NoxaAlert.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaFormatters.h"
#include "console/widgets/NoxaSheetAlert.h"
#include "support/QtApplication.h"

namespace {

using namespace console;

class AlertWidgetTest : public testing::Test {
protected:
    // The shared helper is called for every test, so the QApplication exists before any widget in
    // the test body is constructed.
    void SetUp() override { farlink::test::qtApplication(); }
};

// The folder comes from the FARLINK_GALLERY_DIR build definition; mkpath creates it and any
// missing parents, so the later image.save calls do not fail on a fresh build tree.
QString alertGalleryFolder() {
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    return folder;
}

TEST_F(AlertWidgetTest, RefusingButtonAtTheLeftEndsTheAlertWithItsIndexOnce) {
    std::vector<int> answers;
    // The callback appends every index it is given, so the vector can prove both which button
    // answered and that it answered only once.
    QPointer<NoxaAlert> alert = NoxaAlert::showAlertWithType(kNoxaAlertWarning, "End the session?", "The remote user is disconnected.",
                                                    {"End", "Cancel"}, [&](int index) { answers.push_back(index); });
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(alert->windowFlags() & Qt::FramelessWindowHint);
    const auto& buttons = alert->buttons();
    ASSERT_EQ(buttons.size(), 2);
    // The first title becomes the bordered primary button and the later one is borderless.
    EXPECT_FALSE(buttons[0]->isBorderless());
    EXPECT_TRUE(buttons[1]->isBorderless());
    // QRect::right() is inclusive, hence the +1; the primary button's right edge stands 12 points
    // in from the buttons view, the same margin alertButtonRow uses.
    EXPECT_EQ(buttons[0]->geometry().right() + 1, alert->buttonsView()->width() - 12);
    EXPECT_LT(buttons[1]->geometry().right(), buttons[0]->geometry().left());

    // Escape does not end it; the refusing button does, once.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(alert.data(), &escape);
    EXPECT_TRUE(alert->isVisible());
    NoxaButton* refusing = buttons[1];
    NoxaButton* agreeing = buttons[0];
    refusing->click();
    EXPECT_FALSE(alert->isVisible());
    // The alert is already hidden, so this click on the other button must not add a second answer
    // to the vector.
    agreeing->click();
    EXPECT_EQ(answers, std::vector<int>{1});
    // A QPointer reads null only once its QObject is destroyed, so this waits, pumping events,
    // until the alert has deleted itself after answering.
    EXPECT_TRUE(farlink::test::pumpUntil([&] { return alert.isNull(); }));
}

TEST_F(AlertWidgetTest, AlertSitsBelowTheTopOfItsParentWindow) {
    QWidget parent;
    parent.setGeometry(100, 100, 800, 600);
    parent.show();
    NoxaAlert alert(kNoxaAlertInformation, "Saved", "Done.", {"OK"}, nullptr, &parent);
    alert.show();
    const QRect frame = parent.frameGeometry();
    // frameGeometry includes the parent's title bar, so the alert's top sits 40 points below the
    // outer top of the parent window.
    EXPECT_EQ(alert.pos().y(), frame.top() + 40);
    // A tolerance of one point allows for rounding when the alert is centred on an odd width
    // difference.
    EXPECT_NEAR(alert.geometry().center().x(), frame.center().x(), 1);
}

// Each step validates one whole text and then checks the button, which shows that an Invalid text
// leaves the button as the previous step left it: "12345" after "1234" keeps it enabled, while an
// Acceptable text enables it only when it fills maxDigits.
TEST_F(AlertWidgetTest, FormattersSetTheirButtonOnlyForTextsTheyTake) {
    struct Step {
        const char* proposed;
        QValidator::State state;
        bool buttonAfter;
    };
    struct Table {
        bool number;
        int maxDigits;
        std::vector<Step> steps;
    };
    const std::vector<Table> tables{
        {true, 4, {{"123", QValidator::Acceptable, false}, {"123a", QValidator::Invalid, false},
                   {"1234", QValidator::Acceptable, true}, {"12345", QValidator::Invalid, true},
                   {"", QValidator::Acceptable, false}}},
        {false, 6, {{"abc de", QValidator::Invalid, false}, {"abcdef", QValidator::Acceptable, true},
                    {"abcde", QValidator::Acceptable, false}}},
    };
    for (const auto& table : tables) {
        QPushButton button;
        button.setEnabled(false);
        NumberFormatterNumbers number;
        TextFormatter text;
        // The static_cast gives both branches of the conditional a common reference type, so one
        // loop can drive either formatter through the shared base.
        LengthLimitedFormatter& formatter = table.number ? static_cast<LengthLimitedFormatter&>(number) : text;
        formatter.setButton(&button);
        formatter.setMaxDigits(table.maxDigits);
        for (const auto& step : table.steps) {
            QString input = step.proposed;
            // The cursor goes at the end of the text, as after typing it.
            int position = int(input.size());
            EXPECT_EQ(formatter.validate(input, position), step.state) << step.proposed;
            EXPECT_EQ(button.isEnabled(), step.buttonAfter) << step.proposed;
        }
    }
}

TEST_F(AlertWidgetTest, SheetAlertAnswersThePressedButtonsResponse) {
    QMainWindow window;
    window.resize(640, 420);
    window.show();
    std::vector<int> responses;
    QPointer<QMessageBox> alert = NoxaSheetAlert::showAlertWithType(
        2, "Update available", "Install it now?", {"Install", "Later"}, &window,
        [&](int response) { responses.push_back(response); });
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    // In the sheet's own numbering type 2 is a warning.
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    EXPECT_EQ(alert->defaultButton()->text(), "Install");
    alert->buttons()[1]->click();
    // Clicking the second button reports kAlertFirstButtonReturn plus one, not a zero-based index.
    EXPECT_EQ(responses, std::vector<int>{NoxaSheetAlert::kAlertFirstButtonReturn + 1});

    QPointer<QMessageBox> one = VuDialog::showDialogOneButton("Request taken", "", "OK", &window, nullptr);
    EXPECT_EQ(one->icon(), QMessageBox::Critical);
    EXPECT_TRUE(one->informativeText().isEmpty());
    // Type 7 has no sheet icon, so the box falls back to NoIcon with the program's icon as its
    // pixmap; it is parented to the one-button dialog.
    QMessageBox* plain = NoxaSheetAlert::alertWithType(7, "m", "i", {"OK"}, one);
    EXPECT_EQ(plain->icon(), QMessageBox::NoIcon);
    EXPECT_FALSE(plain->iconPixmap().isNull()) << "the program's icon";
    one->buttons()[0]->click();
}

TEST_F(AlertWidgetTest, SheetAlertsShowThePictureTheyNameElseTheProgramsIcon) {
    QMainWindow window;
    window.show();
    struct Case {
        const char* picture;
        QMessageBox::Icon expected;
    };
    // The warning style brings no caution sign of its own.
    const Case cases[] = {
        {"InformationIcon.png", QMessageBox::Information},
        {"ErrorIcon.png", QMessageBox::Critical},
        {"WarningIcon", QMessageBox::Warning},
        {"", QMessageBox::NoIcon},
    };
    for (const auto& c : cases) {
        QPointer<QMessageBox> alert =
            NoxaSheetAlert::showAlertWithImage(c.picture, "Customer details", "Saved.", {"OK"}, &window, nullptr);
        EXPECT_EQ(alert->icon(), c.expected) << c.picture;
        // The pixmap is checked only for the empty picture, where the program's icon has to fill
        // the empty place.
        if (c.expected == QMessageBox::NoIcon) EXPECT_FALSE(alert->iconPixmap().isNull()) << "the program's icon";
        alert->buttons()[0]->click();
    }
}

TEST_F(AlertWidgetTest, GalleryOfAlertsAndASheet) {
    const QStringList titles{"Connect", "Cancel", "More options"};
    // Four types times one to three buttons give twelve images; titles.mid(0, count) takes the
    // first count titles.
    for (int type = 0; type <= 3; ++type) {
        for (int count = 1; count <= 3; ++count) {
            NoxaAlert alert(type, "Connection to the device failed",
                            "The device did not answer in time. Check that it is online and try again.",
                            titles.mid(0, count), nullptr);
            alert.show();
            const QImage image = alert.grab().toImage();
            EXPECT_GT(image.width(), 0);
            EXPECT_TRUE(image.save(QString("%1/alert-type%2-buttons%3.png").arg(alertGalleryFolder()).arg(type).arg(count)));
            // Each alert is ended through its first button before the next one is built.
            alert.buttonAction(0);
        }
    }
    QMainWindow window;
    window.resize(640, 420);
    auto* content = new QLabel("Sign in", &window);
    window.setCentralWidget(content);
    window.show();
    QPointer<QMessageBox> sheet = NoxaSheetAlert::showAlertWithType(
        0, "Sign-in failed", "The password is not correct.", {"Try again", "Cancel"}, &window, nullptr);
    // The sheet is its own top-level window, so window.grab leaves it out; it is painted onto the
    // window's picture at the top centre instead.
    QImage picture = window.grab().toImage();
    {
        // The painter lives in its own block so it is destroyed, and painting finished, before the
        // picture is saved.
        QPainter painter(&picture);
        const QImage box = sheet->grab().toImage();
        painter.drawImage(QPoint((picture.width() - box.width()) / 2, 0), box);
    }
    EXPECT_TRUE(picture.save(alertGalleryFolder() + "/sheet-alert-over-window.png"));
    sheet->buttons()[0]->click();
}

}  // namespace
