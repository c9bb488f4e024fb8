/*
 * Exercises the keyboard-related sheets, their menu shortcuts and the shortcuts help page. The
 * fixture shows a holder widget and passes its raw pointer as parent to each sheet. The mapping
 * warning tells a recording delegate the box state only when OK is pressed. The shortcuts sheet
 * saves a setting and opens a help address through injected services. When opening the page fails,
 * an alert appears on the window instead. ShortcutMenuItem and menuShortcut map menu flags onto Qt
 * modifiers.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/QtApplication.h"
#include "viewer/screenui/MappingWindowsWarningController.h"
#include "viewer/screenui/MenuShortcut.h"
#include "viewer/screenui/ShortcutMenuItem.h"
#include "viewer/screenui/ShortcutsMessageController.h"

namespace {

using viewer::MappingWindowsWarningController;
using viewer::MappingWindowsWarningModel;
using viewer::ShortcutsMessageController;

// Keeps each box state the delegate receives, in order.
class RecordingWarningDelegate : public viewer::MappingWindowsWarningDelegate {
public:
    void receivedDontShowAgain(bool ticked) override { told.push_back(ticked); }
    std::vector<bool> told;
};

class KeyboardSheetsTest : public testing::Test {
protected:
    void SetUp() override {
        farlink::test::qtApplication();
        holder = std::make_unique<QWidget>();
        holder->resize(400, 300);
        holder->show();
        // The holder owns the widget; sheets get only this raw pointer.
        window = holder.get();
    }
    void TearDown() override {
        holder.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<QWidget> holder;
    QWidget* window = nullptr;
};

TEST_F(KeyboardSheetsTest, MappingWarningEndsAndTellsTheBoxOnlyOnOk) {
    RecordingWarningDelegate delegate;
    MappingWindowsWarningController warning(&delegate, {}, window);
    // The informative text is expected to read this key string as is.
    EXPECT_EQ(warning.InformativeText()->text(), "WINDOWS_MAPPING_KEYBOARD_WARNING");

    warning.beginSheet();
    warning.DontShowAgainCb()->setChecked(true);
    // OK with the box ticked answers continue and tells the delegate true.
    warning.OkBtnClick();
    EXPECT_EQ(warning.result(), MappingWindowsWarningModel::kContinueResponse);
    warning.beginSheet();
    warning.DontShowAgainCb()->setChecked(false);
    // OK with the box unticked tells the delegate false.
    warning.OkBtnClick();
    warning.beginSheet();
    // Cancel answers stop and tells the delegate nothing.
    warning.CancelBtnClick();
    EXPECT_EQ(warning.result(), MappingWindowsWarningModel::kStopResponse);
    EXPECT_EQ(delegate.told, (std::vector<bool>{true, false}));

    // The permission request: its own text and no box.
    MappingWindowsWarningController permission(&delegate, {}, "grant access", window);
    permission.setHideDontShowAgainCb(true);
    permission.beginSheet();
    EXPECT_TRUE(permission.DontShowAgainCb()->isHidden());
    EXPECT_EQ(permission.InformativeText()->text(), "grant access");
    permission.OkBtnClick();
    EXPECT_EQ(permission.result(), MappingWindowsWarningModel::kContinueResponse);
    // OK on the permission sheet adds nothing to the delegate's list.
    EXPECT_EQ(delegate.told.size(), 2u);
}

TEST_F(KeyboardSheetsTest, ShortcutsSheetSavesTheChoiceAndOpensThePage) {
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<QUrl> opened;
    ShortcutsMessageController::Services services;
    // Records every key and value the sheet saves.
    services.handleViewerSettingsSave = [&](const std::string& key, const std::string& value) {
        saved.emplace_back(key, value);
    };
    services.language = "de";
    services.version = "7.2";
    // The completion callback is ignored; only the address is kept.
    services.openUrl = [&](const QUrl& url, std::function<void()>) { opened.push_back(url); };
    ShortcutsMessageController sheet("https://help.example.com/keys?l=en&v=", services, window);

    sheet.beginSheet();
    sheet.dontShowAgainCheckBox()->setChecked(true);
    sheet.okButtonClick();
    EXPECT_FALSE(sheet.isVisible());
    sheet.beginSheet();
    sheet.dontShowAgainCheckBox()->setChecked(false);
    sheet.okButtonClick();
    sheet.beginSheet();
    sheet.cancelButtonClick();
    // Ticked OK saves "0", unticked OK saves "1" and cancel saves "0", all under the same key.
    EXPECT_EQ(saved, (std::vector<std::pair<std::string, std::string>>{{"showshortcuthelpinitialmessage", "0"},
                                                                        {"showshortcuthelpinitialmessage", "1"},
                                                                        {"showshortcuthelpinitialmessage", "0"}}));
    // The l parameter takes the session language, the empty v takes the version, and an os
    // parameter is appended; both OKs open it and cancel does not.
    const QUrl expected("https://help.example.com/keys?l=de&v=7.2&os=mac");
    EXPECT_EQ(opened, (std::vector<QUrl>{expected, expected}));

    // An address that is not a web address is never opened.
    ShortcutsMessageController local("file:///etc/passwd", services, window);
    // A file address is refused, so opened keeps its two entries.
    local.openShortcutsPage();
    EXPECT_EQ(opened.size(), 2u);
}

// The shortcuts entry of the preferences menu opens the page directly:
// when no browser takes it, or the session has no address for it, an alert
// on the session window says so instead of nothing happening. The desktop's
// opener is a stand-in xdg-open that fails as the real one does on a
// desktop without a browser (exit status 3).
TEST_F(KeyboardSheetsTest, AShortcutsPageThatDoesNotOpenIsReportedOnTheWindow) {
    // The process id in the folder name keeps parallel runs apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("farlink-no-browser-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // A script named xdg-open that only exits with status 3.
    std::ofstream(folder / "xdg-open") << "#!/bin/sh\nexit 3\n";
    // The script must be executable for the owner.
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", folder.c_str(), 1);
    // Collects only visible message boxes below the window, so closed alerts drop out.
    const auto alerts = [this] {
        std::vector<QMessageBox*> shown;
        for (auto* alert : window->findChildren<QMessageBox*>()) {
            if (alert->isVisible()) shown.push_back(alert);
        }
        return shown;
    };

    // Built with default services, unlike the sheet above.
    ShortcutsMessageController page("https://help.example.com/keys?l=en", {}, window);
    page.openShortcutsPage();
    // PATH is restored and the folder removed before any assertion, so a failure cannot leave them
    // changed.
    const bool reported = farlink::test::pumpUntil([&] { return !alerts().empty(); });
    ::setenv("PATH", path.c_str(), 1);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(reported);
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->text().toStdString(), "The page cannot be opened");
    // The informative text names the address with the os parameter appended.
    EXPECT_NE(shown[0]->informativeText().toStdString().find("https://help.example.com/keys?l=en&os=mac"),
              std::string::npos)
        << shown[0]->informativeText().toStdString();
    // Closing it leaves room for the next check to see only the new alert.
    shown[0]->close();

    // An empty address is expected to raise its alert with no event pumping.
    ShortcutsMessageController noAddress("", {}, window);
    noAddress.openShortcutsPage();
    shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->informativeText().toStdString(), "This session has no address for the page.");
}

TEST(ShortcutMenuItemTest, AShortcutSurvivesRepeatedDisabling) {
    farlink::test::qtApplication();
    // Command plus shift flags on the F key.
    viewer::ShortcutMenuItem item("Full screen", Qt::Key_F, viewer::kMenuCommand | viewer::kMenuShift);
    const QKeySequence original = item.shortcut();
    // Command maps to Ctrl+Alt, so the sequence is Ctrl+Alt+Shift+F.
    EXPECT_EQ(original, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F));
    item.ChangeShortcutStatus(false);
    EXPECT_TRUE(item.shortcut().isEmpty());
    // A second disable must not overwrite the kept shortcut with the empty one.
    item.ChangeShortcutStatus(false);
    item.ChangeShortcutStatus(true);
    EXPECT_EQ(item.shortcut(), original);

    viewer::ShortcutMenuItem plain("No shortcut");
    // An item made without a shortcut stays empty when enabled.
    plain.ChangeShortcutStatus(true);
    EXPECT_TRUE(plain.shortcut().isEmpty());
}

TEST(MenuShortcutTest, CommandIsCtrlAltAndOptionIsMeta) {
    // With no flags given, the shortcut uses Command, which is Ctrl+Alt.
    EXPECT_EQ(viewer::menuShortcut(Qt::Key_C), QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_C));
    EXPECT_EQ(viewer::menuShortcut(Qt::Key_C, viewer::kMenuCommand | viewer::kMenuOption),
              QKeyCombination(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, Qt::Key_C));
    // Flags given without Command drop Ctrl+Alt: Shift alone.
    EXPECT_EQ(viewer::menuShortcut(Qt::Key_S, viewer::kMenuShift), QKeyCombination(Qt::ShiftModifier, Qt::Key_S));
}

}  // namespace
