// The self-update's sheets over a window, offscreen: the offer with its
// three buttons and the progress sheet counting bytes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "console/maintenanceui/LoginUpdateSheets.h"
#include "support/QtApplication.h"

namespace {

using console::LoginUpdateSheets;

// Creates the build-time gallery folder on every call and returns it, so each screenshot save
// below has a directory to write into even on a fresh build tree.
QString galleryFolder() {
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    return folder;
}

TEST(UpdateSheetsUiTest, TheOfferAnswersWithTheButtonsIndex) {
    farlink::test::qtApplication();
    QWidget window;
    window.resize(640, 420);
    window.show();
    std::vector<bool> signIn;
    // The sign-in callback only records the values it is given, so the last check can prove that
    // setSignInEnabled forwards its argument unchanged.
    LoginUpdateSheets sheets(&window, [&](bool enabled) { signIn.push_back(enabled); });
    int chosen = -1;
    sheets.showOffer("A new version of the console is available", "Version 6.10.2 is ready to install.",
                     {"Skip this version", "Remind me later", "Install now"}, [&](int index) { chosen = index; });
    // The offer is looked up as a QMessageBox child of the window; the test relies on showOffer
    // parenting it there.
    auto* offer = window.findChild<QMessageBox*>();
    ASSERT_NE(offer, nullptr);
    const auto buttons = offer->buttons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_TRUE(offer->grab().save(galleryFolder() + "/update-offer.png"));
    QPushButton* install = nullptr;
    // The button is found by its text, not its position, because the test checks the index handed
    // back to the completion, not the order Qt lays the buttons out in.
    for (auto* button : buttons) {
        if (button->text() == "Install now") install = qobject_cast<QPushButton*>(button);
    }
    ASSERT_NE(install, nullptr);
    install->click();
    // Lets the click's queued handling run so the completion has set chosen before it is read.
    QApplication::processEvents();
    // 2 is the position of "Install now" in the list passed to showOffer.
    EXPECT_EQ(chosen, 2);
    sheets.setSignInEnabled(false);
    EXPECT_EQ(signIn, std::vector<bool>{false});
}

TEST(UpdateSheetsUiTest, TheProgressSheetCountsBytesAndEnds) {
    farlink::test::qtApplication();
    QWidget window;
    window.resize(640, 420);
    window.show();
    LoginUpdateSheets sheets(&window, nullptr);
    // 5,000,000,000 does not fit an int, so the bar cannot hold the byte count directly;
    // progressValue keeps the exact total while the bar works in scaled steps.
    sheets.showProgress(5'000'000'000, "Downloading...");  // beyond an int: shown in steps
    sheets.appendToProgress(2'000'000'000);
    sheets.appendToProgress(500'000'000);
    auto* progress = sheets.downloadUpdateWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->progressValue(), 2'500'000'000);
    // 2,500,000,000 of 5,000,000,000 is exactly half, so whatever scale the bar uses, twice its
    // value must equal its maximum.
    EXPECT_EQ(progress->progressBar()->value() * 2, progress->progressBar()->maximum());
    sheets.setStatus("Installing the update, please wait...");
    EXPECT_EQ(progress->statusLabel()->text(), "Installing the update, please wait...");
    EXPECT_TRUE(progress->grab().save(galleryFolder() + "/update-progress.png"));
    sheets.endSheet();
    EXPECT_FALSE(progress->isVisible());
}

}  // namespace
