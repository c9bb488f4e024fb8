/*
 * Drives a RemoteDesktop view with synthetic X11-style key events and file drags, and checks what
 * leaves it. Key events go through send() to the picture widget. Its KeyboardManager passes them
 * to the shared delegate, which writes control records into RecordingSender. records() then
 * decodes those bytes back into tuples for comparison. Drag tests send QDragEnterEvent and
 * QDropEvent to the same widget and read the acceptance, the drop action and the paths given to
 * the drop callback. The fixture installs a Qt-backed main queue before building the view and
 * removes it only after the view and its deferred deletions are gone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/X11KeyboardGrab.h"
#include "platform/qt/X11KeyboardLayout.h"
#include "support/KeyRecordsDelegate.h"
#include "support/QtApplication.h"
#include "viewer/input/ControlRecords.h"
#include "viewer/input/KeyboardManager.h"
#include "viewer/screenui/RemoteDesktop.h"
#include "viewer/screenui/RemoteDesktopImageView.h"

namespace {

using viewer::KeyboardManager;
using viewer::RemoteDesktop;
using viewer::RemoteDesktopImageView;

class RecordingSender : public viewer::PacketSender {
public:
    // Every packet is kept in arrival order and its type is dropped, so tests compare only the
    // payload bytes.
    void sendPacketWithType(uint32_t, noxa::Bytes data) override { sent.push_back(std::move(data)); }
    bool isPeer2Peer() const override { return false; }
    // Reports success without storing anything.
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
    std::vector<noxa::Bytes> sent;
};

// A key record as (kind, flags, value, data).
using Record = std::tuple<uint8_t, uint32_t, uint32_t, uint32_t>;

// One key as the toolkit delivers it on X11: its key, the held modifiers,
// the X11 key code and the X11 modifier state.
struct QtKey {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 x11Keycode;
    quint32 x11State = 0;
    QString text = {};
};

class RemoteDesktopKeyboardTest : public testing::Test {
protected:
    void SetUp() override {
        farlink::test::qtApplication();
        platform::MainQueue::install(std::make_shared<platform::QtMainQueue>(&farlink::test::qtApplication()));
        view = std::make_unique<RemoteDesktop>(nullptr);
        view->resize(400, 300);
        view->show();
        // The layout is built from fixed names and a fixed locale rather than read from the
        // display, so the expected records do not depend on the host's own layout.
        auto layout = viewer::KeyboardLayout::create({"evdev", "pc105", "us", "", ""}, "en_US.UTF-8");
        // A fatal failure in SetUp stops the test before its body runs.
        ASSERT_NE(layout, nullptr);
        view->setKeyboardManager(
            std::make_unique<KeyboardManager>(&delegate, false, KeyboardManager::kMacMode, true, std::move(layout)));
    }
    void TearDown() override {
        // The view goes first; sendPostedEvents then runs any pending deferred deletions before
        // the queue is uninstalled, so the queue stays installed for the whole life of the view.
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::MainQueue::install(nullptr);
    }

    void send(const std::vector<QtKey>& keys) {
        for (const QtKey& k : keys) {
            // The X11 key code goes in as the native scan code and the X11 state as the native
            // modifiers, with native virtual key 0. sendEvent delivers each event synchronously to
            // the picture widget, not to the scroll view around it.
            QKeyEvent event(k.type, k.key, k.modifiers, k.x11Keycode, 0, k.x11State, k.text);
            QCoreApplication::sendEvent(view->rdImage(), &event);
        }
    }

    std::vector<Record> records() const {
        std::vector<Record> all;
        for (const auto& bytes : sender->sent) {
            const auto record = viewer::ControlRecord::decode(bytes);
            // A record that fails to decode marks the test failed but is skipped, so the remaining
            // records still compare.
            EXPECT_TRUE(record);
            if (record) all.emplace_back(record->kind, record->flags, record->value, record->data);
        }
        return all;
    }

    // Members are built in declaration order: controlRecords needs sender and delegate needs
    // controlRecords, so this order must stay. The view is declared last and is destroyed first.
    std::shared_ptr<RecordingSender> sender = std::make_shared<RecordingSender>();
    viewer::ControlRecords controlRecords{sender};
    farlink::test::KeyRecordsDelegate delegate{controlRecords};
    std::unique_ptr<RemoteDesktop> view;
};

constexpr auto kPress = QEvent::KeyPress;
constexpr auto kRelease = QEvent::KeyRelease;

TEST_F(RemoteDesktopKeyboardTest, KeysOnThePictureLeaveAsRecords) {
    send({
        {kPress, Qt::Key_Meta, Qt::MetaModifier, 133},
        {kPress, Qt::Key_C, Qt::MetaModifier, 54, 0, "c"},
        {kRelease, Qt::Key_C, Qt::MetaModifier, 54, 0, "c"},
        {kRelease, Qt::Key_Meta, Qt::NoModifier, 133},
        // Tab stays with the picture instead of moving the focus.
        {kPress, Qt::Key_Tab, Qt::NoModifier, 23},
        {kRelease, Qt::Key_Tab, Qt::NoModifier, 23},
        // X11's caps-lock bit upper-cases the translated letter.
        {kPress, Qt::Key_A, Qt::NoModifier, 38, 0x2, "A"},
        {kRelease, Qt::Key_A, Qt::NoModifier, 38, 0x2, "A"},
        {kPress, Qt::Key_Home, Qt::NoModifier, 110},
    });
    // Each release differs from its press only in the flags field. The caps-locked letter leaves
    // as another kind, with the character 'A' in its data field instead of a value. The final Home
    // press has no release and still yields one record.
    EXPECT_EQ(records(), (std::vector<Record>{{2, 0, 162, 0},
                                              {2, 0, 67, 0},
                                              {2, 2, 67, 0},
                                              {2, 2, 162, 0},
                                              {2, 0, 9, 0},
                                              {2, 2, 9, 0},
                                              {6, 4, 0, 'A'},
                                              {6, 6, 0, 'A'},
                                              {2, 1, 36, 0}}));
}

TEST_F(RemoteDesktopKeyboardTest, ViewOnlySendsNoKeys) {
    // The check is on the raw packets, so not even an undecodable one may leave while view-only is
    // on.
    view->setViewOnly(true);
    send({{kPress, Qt::Key_A, Qt::NoModifier, 38, 0, "a"}, {kRelease, Qt::Key_A, Qt::NoModifier, 38, 0, "a"}});
    EXPECT_TRUE(sender->sent.empty());
}

TEST_F(RemoteDesktopKeyboardTest, X11HelpersReportFailureWithoutAnX11Display) {
    // Both helpers are expected to fail because the process has no X11 display; release() after a
    // failed grab must be harmless.
    platform::X11KeyboardGrab grab(view.get());
    EXPECT_FALSE(grab.grab());
    grab.release();
    EXPECT_FALSE(platform::x11KeyboardLayoutNames());
}

TEST(X11KeyboardLayoutTest, ServerNamesAreReadUpToFiveFields) {
    const char full[] = "evdev\0pc105\0us,de\0,nodeadkeys\0grp:alt_shift_toggle\0extra";
    // sizeof minus one drops the literal's closing NUL, so the length covers only the
    // NUL-separated fields; the sixth field, "extra", is ignored.
    const auto names = platform::parseXkbRulesNames(full, sizeof full - 1);
    EXPECT_EQ(names.rules, "evdev");
    EXPECT_EQ(names.model, "pc105");
    EXPECT_EQ(names.layout, "us,de");
    EXPECT_EQ(names.variant, ",nodeadkeys");
    EXPECT_EQ(names.options, "grp:alt_shift_toggle");
    const char shortList[] = "evdev\0pc105";
    // With only two fields, the later ones come back empty rather than failing.
    const auto partial = platform::parseXkbRulesNames(shortList, sizeof shortList - 1);
    EXPECT_EQ(partial.model, "pc105");
    EXPECT_EQ(partial.layout, "");
}

// ---------------------------------------------------------------------------
// Dropped files

struct DragCase {
    const char* name;
    Qt::DropActions actions;
    std::vector<QUrl> urls;
    bool offered;
};

// Reuses the keyboard fixture, so each drag case runs against a freshly built view.
class FileDropTest : public RemoteDesktopKeyboardTest, public testing::WithParamInterface<DragCase> {};

TEST_P(FileDropTest, LinkIsOfferedOnlyForFilesFromASourceThatAllowsIt) {
    const DragCase& c = GetParam();
    QMimeData mime;
    mime.setUrls(QList<QUrl>(c.urls.begin(), c.urls.end()));
    QDragEnterEvent enter(QPoint(10, 10), c.actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->rdImage(), &enter);
    // The drop action is checked only for accepted cases.
    EXPECT_EQ(enter.isAccepted(), c.offered);
    if (c.offered) {
        EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
    }
}

// The generator lambda turns each case's name into its test name. A link is offered only when
// LinkAction is allowed and at least one local file is dragged, so copy-only, web-only and empty
// drags are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileDropTest,
    testing::Values(DragCase{"CopyOnlyIsRefused", Qt::CopyAction, {QUrl::fromLocalFile("/tmp/a.txt")}, false},
                    DragCase{"LinkAllowed", Qt::CopyAction | Qt::LinkAction, {QUrl::fromLocalFile("/tmp/a.txt")}, true},
                    DragCase{"NoFiles", Qt::LinkAction, {QUrl("https://example.com/a.txt")}, false},
                    DragCase{"NothingDragged", Qt::LinkAction, {}, false}),
    [](const testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(RemoteDesktopKeyboardTest, DroppedFilesGoToTheDropBlock) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/one.txt"), QUrl("https://example.com/x"), QUrl::fromLocalFile("/tmp/two")});

    // A drop reaches the widget that took the drag when it entered.
    const auto enter = [&] {
        QDragEnterEvent event(QPoint(10, 10), Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->rdImage(), &event);
        ASSERT_TRUE(event.isAccepted());
    };
    enter();
    // With no drop callback set, the drop is refused even though the enter was accepted.
    QDropEvent withoutBlock(QPointF(10, 10), Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->rdImage(), &withoutBlock);
    EXPECT_FALSE(withoutBlock.isAccepted());

    std::vector<std::string> dropped;
    // The callback replaces dropped with the paths it receives.
    view->imageView()->SetOnDraggFilesBlock([&](const std::vector<std::string>& paths) { dropped = paths; });
    enter();
    QDropEvent drop(QPointF(10, 10), Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->rdImage(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Only local files pass, as plain paths in the order given; the web address between them is
    // skipped.
    EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/one.txt", "/tmp/two"}));
}

}  // namespace
