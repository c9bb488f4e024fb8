// The session window's menu bar offscreen against the simulated agent: a
// key equivalent reaches its handler, the switch takes every key away and
// gives the same keys back, and the groups follow the tab.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <string>
#include <tuple>
#include <vector>

#include "support/Hex.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/input/ControlRecords.h"
#include "viewer/screenui/RemoteDesktop.h"

// Qt's own entry for synthetic key presses: the shortcut map first, as for
// a key from the system (the test library reaches shortcuts the same way).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

using namespace viewertest;
using viewer::MenuBarRules;
using viewer::ViewerController;

// The lock command's record, worked out with an independent implementation
// of the checksum.
const std::string kLock = "0a000000000000009b9b4e4f";

class MenuBarWindowTest : public SessionWindowFixture {
protected:
    void SetUp() override {
        startSession(Session{});
        ASSERT_TRUE(showing(window->sessionPage()));
        controller->selectTab(ViewerController::Tab::RemoteDesktop);
        dismissSheets();
        window->activateWindow();
        QApplication::processEvents();
    }

    // A sheet (a start-up notice, the agent's answer) is modal over the
    // window and holds its keys.
    static void dismissSheets() {
        while (QWidget* sheet = QApplication::activeModalWidget()) sheet->hide();
    }
    // A key press on the focused widget, offered to the shortcuts first.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        if (qt_sendShortcutOverrideEvent(target, 0, key, modifiers, QString(), false, 1)) return;
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
    }
    std::vector<std::string> commands() const {
        std::vector<std::string> hex;
        for (const auto& packet : agent->receivedOfType(kSystemCommandPacket)) hex.push_back(test::toHex(packet.data));
        return hex;
    }
    bool menuShown(MenuBarRules::Group group) const {
        return window->sessionMenuBar().menu(group)->menuAction()->isVisible();
    }
};

TEST_F(MenuBarWindowTest, AKeyEquivalentReachesItsHandlerUntilTheSwitchTakesItAway) {
    ASSERT_TRUE(window->isActiveWindow());
    auto& bar = window->sessionMenuBar();
    // Ctrl+Alt+L locks the technician's own desktop: the lock entry is
    // left to the menu, without keys.
    EXPECT_TRUE(bar.item("lock_os_shortcut")->shortcut().isEmpty());
    EXPECT_TRUE(bar.item("ctrl_alt_del_shortcut")->shortcut().isEmpty());
    const QKeySequence viewOnlyKeys = bar.item("view_only_shortcut")->shortcut();
    ASSERT_EQ(viewOnlyKeys.toString(QKeySequence::PortableText), "Ctrl+Alt+Shift+O");
    const Qt::KeyboardModifiers keys = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;

    const bool viewOnly = window->isViewOnly();
    press(Qt::Key_O, keys);
    main->drain();
    ASSERT_NE(window->isViewOnly(), viewOnly);
    dismissSheets();
    // The lock keeps its place in the menu.
    bar.item("lock_os_shortcut")->trigger();
    ASSERT_TRUE(agentReceived(kSystemCommandPacket, 1));
    EXPECT_EQ(commands(), std::vector<std::string>{kLock});
    main->drain();
    dismissSheets();

    // The switch, by its own keys: every switchable entry loses its keys
    // and the switch offers to enable them again.
    press(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(controller->shortcutsEnabled());
    EXPECT_TRUE(bar.item("view_only_shortcut")->shortcut().isEmpty());
    EXPECT_TRUE(bar.item("download_upload_shortcut")->shortcut().isEmpty());
    EXPECT_FALSE(bar.item("minimize_shortcut")->shortcut().isEmpty());
    EXPECT_EQ(bar.item("enable_disable_shortcuts")->text().toStdString(),
              viewer::VuLanguage::get("shortcuts.enableshortcuts"));
    press(Qt::Key_O, keys);
    main->drain();
    EXPECT_NE(window->isViewOnly(), viewOnly) << "no second toggle";

    controller->HandleShortcutsChange();
    EXPECT_EQ(bar.item("view_only_shortcut")->shortcut(), viewOnlyKeys);
    EXPECT_EQ(bar.item("enable_disable_shortcuts")->text().toStdString(),
              viewer::VuLanguage::get("shortcuts.disableshortcuts"));
}

TEST_F(MenuBarWindowTest, TheFullScreenKeysNeverReachTheRemoteComputer) {
    // The start-up notice would take the keys from the window.
    ASSERT_TRUE(running([&] { return controller->warningType() >= ViewerController::kOptionKeyInfo; }));
    main->drain();
    dismissSheets();
    window->activateWindow();
    QWidget* picture = window->remoteDesktop()->rdImage();
    picture->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), picture);
    const QKeySequence keys = window->sessionMenuBar().item("fullscreen_shortcut")->shortcut();
    ASSERT_EQ(keys.toString(QKeySequence::PortableText), "Ctrl+Alt+Shift+L");
    const Qt::KeyboardModifiers held = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    // As the toolkit delivers a key: offered to the shortcuts first, the
    // press arrives only when none took it; the release always arrives.
    const auto typeKeys = [&] {
        if (!qt_sendShortcutOverrideEvent(picture, 0, Qt::Key_L, held, "L", false, 1)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_L, held, 46, 0, 0, "L");
            QApplication::sendEvent(picture, &press);
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_L, held, 46, 0, 0, "L");
        QApplication::sendEvent(picture, &release);
        main->drain();
    };
    typeKeys();
    ASSERT_TRUE(controller->isFullscreen());
    EXPECT_TRUE(window->menuBar()->isHidden());
    // The same keys again, with the menu bar hidden.
    typeKeys();
    EXPECT_FALSE(controller->isFullscreen());
    EXPECT_FALSE(window->menuBar()->isHidden());
    EXPECT_TRUE(window->topBarShown());

    // A plain key after them: once it has arrived, so has all before it.
    for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_A, Qt::NoModifier, 38, 0, 0, "a");
        QApplication::sendEvent(picture, &key);
    }
    using KeyRecord = std::tuple<uint8_t, uint32_t, uint32_t, uint32_t>;
    const std::vector<KeyRecord> expected = {{6, 4, 0, 'a'}, {6, 6, 0, 'a'}};
    std::vector<KeyRecord> records;
    ASSERT_TRUE(running([&] {
        records.clear();
        for (const auto& packet : agent->receivedOfType(kControlPacket)) {
            const auto record = viewer::ControlRecord::decode(packet.data);
            if (record && record->kind != viewer::ControlRecord::kMouse) {
                records.emplace_back(record->kind, record->flags, record->value, record->data);
            }
        }
        return records.size() >= expected.size() && records.back() == expected.back();
    }));
    EXPECT_EQ(records, expected) << "only the plain key reached the remote computer";
}

TEST_F(MenuBarWindowTest, GroupsFollowTheTabAndTicksTheSavedColour) {
    using G = MenuBarRules::Group;
    EXPECT_TRUE(menuShown(G::View));
    EXPECT_TRUE(menuShown(G::Clipboard));
    EXPECT_FALSE(menuShown(G::FileTransfer));

    controller->selectTab(ViewerController::Tab::FileTransfer);
    main->drain();
    EXPECT_FALSE(menuShown(G::View));
    EXPECT_FALSE(menuShown(G::OperatingSystem));
    EXPECT_TRUE(menuShown(G::FileTransfer));
    EXPECT_TRUE(window->sessionMenuBar().item("rename_shortcut")->isEnabled());
    EXPECT_TRUE(menuShown(G::Window));

    controller->selectTab(ViewerController::Tab::RemoteDesktop);
    main->drain();
    EXPECT_FALSE(menuShown(G::FileTransfer));
    EXPECT_FALSE(window->sessionMenuBar().item("rename_shortcut")->isEnabled());

    // The top bar's colour and size choices tick the view menu.
    controller->mainMenuHost()->mainMenuViewControllerDidSelectAction(4371);
    controller->mainMenuHost()->mainMenuViewControllerDidSelectAction(4354);
    auto& bar = window->sessionMenuBar();
    EXPECT_TRUE(bar.item("high_color_shortcut")->isChecked());
    EXPECT_FALSE(bar.item("low_color_shortcut")->isChecked());
    EXPECT_TRUE(bar.item("size_100_percent_shortcut")->isChecked());
    EXPECT_FALSE(bar.item("always_fit_window_shortcut")->isChecked());
}

}  // namespace
