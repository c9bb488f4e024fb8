/*
 * Tests for the Qt presenter of the file-transfer progress window. showProgress builds a window
 * from remote file items, and the current file and its offset drive a label and a bar counted in
 * bytes across all files. The cancel button calls the callback given to showProgress. askReplace
 * opens a message box whose button and apply-to-all box go back to its callback, and closeProgress
 * removes the window and answers any question still open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "support/QtApplication.h"
#include "viewer/clipboardfilesui/YelmFileTransferProgressWindow.h"

namespace {

using namespace viewer;

// Any widget needs a QApplication, so each test calls this before building the presenter.
QApplication& app() { return farlink::test::qtApplication(); }

// Each item comes from the dictionary form, with the size written as a decimal string under the
// key "sizel".
std::vector<YelmRemoteFileItem> filesOf(std::vector<std::pair<std::string, uint64_t>> files) {
    std::vector<YelmRemoteFileItem> items;
    for (const auto& [name, size] : files) {
        items.push_back(YelmRemoteFileItem::remoteFileItemWithRemoteDictionary(
            {{{"name", name}, {"sizel", std::to_string(size)}}}));
    }
    return items;
}

bool hasLabel(QWidget& window, const QString& text) {
    for (const auto* label : window.findChildren<QLabel*>()) {
        if (label->text() == text) return true;
    }
    return false;
}

TEST(QtYelmFileTransferPresenter, ShowsTheFileTheBarAndCancels) {
    app();
    QtYelmFileTransferPresenter presenter({});
    int cancels = 0;
    presenter.showProgress(filesOf({{"a.txt", 100}, {"b.txt", 200}, {"c.txt", 700}}), [&] { ++cancels; });
    ASSERT_TRUE(presenter.hasProgressWindow());
    auto& window = *presenter.window();
    EXPECT_EQ(window.windowTitle(), "Copying...");
    EXPECT_TRUE(hasLabel(window, "Estimating remaining time..."));
    // A label reading 3, one for each file passed in.
    EXPECT_TRUE(hasLabel(window, "3"));
    presenter.setCurrentFile(0);
    presenter.offsetUpdatedForCurrentFile(100);
    presenter.setCurrentFile(1);
    presenter.offsetUpdatedForCurrentFile(200);
    presenter.setCurrentFile(2);
    presenter.offsetUpdatedForCurrentFile(350);
    EXPECT_TRUE(hasLabel(window, "c.txt"));
    // The bar counts bytes over the whole batch: 100 + 200 finished, plus 350 into c.txt, gives
    // 650 of 1000.
    EXPECT_EQ(window.findChild<QProgressBar*>()->value(), 650);
    window.cancelButton()->click();
    EXPECT_EQ(cancels, 1);
    presenter.closeProgress();
    EXPECT_FALSE(presenter.hasProgressWindow());
}

TEST(QtYelmFileTransferPresenter, AsksReplaceSkipOrCancelWithApplyToAll) {
    app();
    QtYelmFileTransferPresenter presenter({});
    presenter.showProgress(filesOf({{"a.txt", 1}}), {});
    std::optional<std::pair<YelmFileTransferPresenter::ReplaceAnswer, bool>> answered;
    presenter.askReplace("a.txt", [&](auto answer, bool all) { answered = std::pair{answer, all}; });
    auto* box = presenter.window()->findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().contains("\"a.txt\""));
    // The box is ticked before the click, so the answer carries apply-to-all as true.
    box->checkBox()->setChecked(true);
    for (auto* button : box->buttons()) {
        if (button->text() == "Replace") button->click();
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->first, YelmFileTransferPresenter::ReplaceAnswer::Replace);
    EXPECT_TRUE(answered->second);

    // A question still open when the window closes is answered "Cancel".
    answered.reset();
    presenter.askReplace("b.txt", [&](auto answer, bool all) { answered = std::pair{answer, all}; });
    presenter.closeProgress();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->first, YelmFileTransferPresenter::ReplaceAnswer::Cancel);
}

}  // namespace
