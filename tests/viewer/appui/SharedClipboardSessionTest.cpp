// The shared clipboard through a whole simulated session: the technician's
// clipboard is Qt's own (offscreen, in process), the remote computer's is
// the fake agent. What either side copies must appear on the other as the
// computer's saved clipboard mode allows, byte for byte where the format
// keeps every byte.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../clipboard/ClipboardFakes.h"
#include "fixtures/screen/ScreenBlockEncoder.h"
#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/clipboard/ClipboardManager.h"
#include "viewer/clipboardui/QtLocalClipboard.h"
#include "viewer/codec/PacketAssembler.h"
#include "viewer/codec/PacketSplitter.h"
#include "viewer/input/ControlRecords.h"
#include "viewer/screenui/RemoteDesktop.h"

namespace {

using namespace viewertest;
using noxa::Bytes;
using viewer::ClipboardManager;
using viewer::ViewerController;

// MIME type under which RTF is read from and written to QMimeData; the RTF checks compare raw
// bytes under it, not through a text accessor, so every byte counts.
constexpr const char* kRtf = "text/rtf";

// Copies exactly the view's characters, with no terminator added. A view made from a literal would
// stop at an embedded zero, so the 13-byte text record is built as a std::string with explicit
// length: "remote " 7, "caf" 3, the two bytes of the accent 2, and the closing zero 1.
Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Same copy into a QByteArray, so the RTF bytes can be compared with what QMimeData::data returns.
QByteArray qbytes(std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); }

// A picture in the clipboard's RGBA order, opaque so that it crosses
// unchanged.
viewer::ClipboardImage opaquePicture(uint32_t width, uint32_t height, uint8_t seed) {
    // The buffer holds width * height * 4 bytes, the product taken in size_t; 300 x 300 gives
    // 360000 bytes.
    viewer::ClipboardImage picture{width, height, Bytes(size_t(width) * height * 4)};
    // Every fourth byte is alpha and set to 255; the others depend on position and seed, so
    // pictures with different seeds differ. With seed 1 the first pixel is 1, 14, 27, 255.
    for (size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = i % 4 == 3 ? 255 : uint8_t(i * 13 + seed);
    return picture;
}

QImage toQImage(const viewer::ClipboardImage& picture) {
    // Format_RGBA8888 has the same byte order as ClipboardImage, so the bytes copy straight
    // across.
    QImage image(int(picture.width), int(picture.height), QImage::Format_RGBA8888);
    for (int row = 0; row < image.height(); ++row) {
        // The source rows are packed at width * 4 bytes each; every row goes through scanLine into
        // the QImage's own row storage.
        std::memcpy(image.scanLine(row), picture.rgba.data() + size_t(row) * picture.width * 4, picture.width * 4);
    }
    return image;
}

// One clipboard record as the agent got it, its payload copied out of the packet so it outlives
// it.
struct ReceivedRecord {
    uint32_t format;
    uint32_t clearFlag;
    Bytes payload;
};

ReceivedRecord readRecord(noxa::ByteView record) {
    const auto decoded = viewer::decodeClipboardRecord(record);
    // A failed decode is recorded as a non-fatal failure; the fields are still returned so the
    // test goes on and reports what it compared.
    EXPECT_EQ(decoded.error, viewer::ClipboardRecordError::None);
    return {decoded.header.format, decoded.header.clearFlag, Bytes(decoded.payload.begin(), decoded.payload.end())};
}

class ClipboardSessionBase : public SessionWindowFixture {
protected:
    // The order matters: a Qt application must exist before its clipboard is cleared, and clearing
    // removes what an earlier test left. The saved status has to be written right after
    // startSession and before any main-queue turn, or the login would not see it. Returns once the
    // session page shows and the clipboard manager exists.
    void startWith(std::shared_ptr<viewer::LocalClipboard> clipboard, std::optional<uint64_t> savedStatus,
                   std::string sessionInfoExtra = {}) {
        farlink::test::qtApplication();
        QGuiApplication::clipboard()->clear();
        local = std::move(clipboard);
        Session session;
        session.clipboard = local;
        session.login.sessionInfoExtra = std::move(sessionInfoExtra);
        startSession(session);
        // Saved before the login: the main queue has not run yet.
        if (savedStatus) settings->saveClipboardStatusForUID(int64_t(*savedStatus), controller->viewer()->serverUID());
        ASSERT_TRUE(showing(window->sessionPage()));
        ASSERT_TRUE(running([&] { return clipboardManager() != nullptr; }));
    }

    void TearDown() override {
        SessionWindowFixture::TearDown();
        // Last, on the main thread: the Qt clipboard's owner.
        local.reset();
    }

    // Null until the viewer hub exists, which is what startWith polls for.
    std::shared_ptr<ClipboardManager> clipboardManager() const {
        const auto hub = controller->viewer();
        return hub ? hub->clipboardManager() : nullptr;
    }

    bool agentSendsRecord(uint32_t format, noxa::ByteView payload, bool clear) {
        // The record goes to the viewer under kRequestPacket; the result is only whether the agent
        // could send it.
        return agent->send(ClipboardManager::kRequestPacket, viewer::encodeClipboardRecord(format, payload, clear));
    }

    // The agent's packets are handled in order: once a picture sent after
    // the records shows, every clipboard write they caused has been made.
    bool agentPictureShown() {
        // Each marker gets a new shade, so a picture from an earlier call cannot satisfy the wait;
        // the first call uses 11.
        ++shade_;
        // A 16 x 16 flat picture at the origin, RLE24-encoded, in shade_.
        if (!agent->send(kImagePacket, stream_.packet(0, 0, 16, 16, viewer::image::kFormatRLE24, true,
                                                      test::screen::encodeRLE24(test::screen::flatPicture(
                                                          16, 16, shade_, 0, 0))))) {
            return false;
        }
        // Polls until the centre pixel's red matches this call's shade.
        return running([&] {
            const QImage shown = window->remoteDesktop()->currentImage();
            return !shown.isNull() && qRed(shown.pixel(shown.width() / 2, shown.height() / 2)) == shade_;
        });
    }

    // The viewer's packets go out in order: once the key records of typing
    // the clipboard text reached the agent, any clipboard record sent
    // before them has too.
    bool typedClipboardTextReached(size_t units) {
        // The menu action types the local clipboard's text into the remote computer; each UTF-16
        // unit is expected to yield two key records.
        controller->mainMenuHost()->onInsertedCopiedPasswordSelected();
        // A running total across calls: with 10 units and then 1, the waits are for 20 and then 22
        // key records.
        keyRecordsSeen_ += 2 * units;
        return running([&] { return typedKeyRecords() >= keyRecordsSeen_; });
    }
    size_t typedKeyRecords() const {
        // Only decodable control records of kind kUnicodeKey count; other control traffic is
        // ignored.
        size_t count = 0;
        for (const auto& packet : agent->receivedOfType(kControlPacket)) {
            const auto record = viewer::ControlRecord::decode(packet.data);
            if (record && record->kind == viewer::ControlRecord::kUnicodeKey) ++count;
        }
        return count;
    }

    std::vector<ReceivedRecord> recordsAtAgent() const {
        // Every clipboard record the agent has received so far, in arrival order, each decoded.
        std::vector<ReceivedRecord> records;
        for (const auto& packet : agent->receivedOfType(ClipboardManager::kRecordPacket))
            records.push_back(readRecord(packet.data));
        return records;
    }

    static const QMimeData& localData() {
        // Used when the Qt clipboard has no data, so callers can call text() or formats() without
        // a null check; allocated once and kept for the whole run.
        static const QMimeData* const none = new QMimeData;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? *data : *none;
    }

    // Kept here, not only in the session, so TearDown decides when the clipboard is destroyed.
    std::shared_ptr<viewer::LocalClipboard> local;

private:
    // Builds image packets for a 16 x 16 remote screen, used only for the order markers.
    test::screen::ImageStream stream_{16, 16};
    uint8_t shade_ = 10;
    size_t keyRecordsSeen_ = 0;
};

// A saved clipboard status and what it must allow: sends for local copies reaching the agent,
// receives for remote records reaching the local clipboard.
struct Mode {
    uint64_t status;
    bool sends;
    bool receives;
};

class SharedClipboardModeTest : public ClipboardSessionBase, public testing::WithParamInterface<Mode> {
protected:
    // The real Qt clipboard, with the parameter's status saved before the login.
    void SetUp() override { startWith(std::make_shared<viewer::QtLocalClipboard>(), GetParam().status); }
};

TEST_P(SharedClipboardModeTest, TheSavedModeRulesFromTheStart) {
    EXPECT_EQ(clipboardManager()->clipboardStatus(), GetParam().status);
}

TEST_P(SharedClipboardModeTest, RemoteTextFormatsAndPicturesReachTheLocalClipboard) {
    const Mode mode = GetParam();
    const std::string rtf = "{\\rtf1\\ansi remote \\b bold\\b0}";
    const std::string html = "<p>remote <b>caf\xc3\xa9</b></p>";
    // The first record clears and carries text with a closing zero; RTF and HTML follow without
    // clearing, so all three are expected together.
    ASSERT_TRUE(agentSendsRecord(1, bytes(std::string("remote caf\xc3\xa9\0", 13)), true));
    ASSERT_TRUE(agentSendsRecord(3, bytes(rtf), false));
    ASSERT_TRUE(agentSendsRecord(4, bytes(html), false));
    ASSERT_TRUE(agentPictureShown());
    // Runs whatever the main queue still holds before the local clipboard is inspected.
    main->drain();
    if (mode.receives) {
        // The agent's closing 0 is not part of the text.
        EXPECT_EQ(localData().text().toStdString(), "remote caf\xc3\xa9");
        EXPECT_EQ(localData().data(kRtf), qbytes(rtf));
        EXPECT_EQ(localData().html().toStdString(), html);
    } else {
        // startWith cleared the clipboard, so with receiving off it must still hold nothing.
        EXPECT_TRUE(localData().formats().isEmpty());
    }

    // The picture record clears what the text left.
    const auto picture = opaquePicture(5, 3, 1);
    const auto record = viewer::ClipboardImageRecord::encode(picture);
    // The picture must be encodable at all before it can be sent.
    ASSERT_TRUE(record);
    ASSERT_TRUE(agentSendsRecord(5, *record, true));
    ASSERT_TRUE(agentPictureShown());
    main->drain();
    if (mode.receives) {
        EXPECT_FALSE(localData().hasText());
        // Qt may hand the image back in another format, so it is converted to RGBA8888 before the
        // byte-for-byte comparison.
        EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888), toQImage(picture));
    } else {
        EXPECT_TRUE(localData().formats().isEmpty());
    }

    // Nothing the remote side wrote goes back, not even when the window is
    // activated.
    controller->windowDidBecomeKey();
    // A fresh local copy after the remote writes; with sending on it must be the only record at
    // the agent.
    QGuiApplication::clipboard()->setText("ab");
    ASSERT_TRUE(typedClipboardTextReached(2));
    const auto records = recordsAtAgent();
    ASSERT_EQ(records.size(), mode.sends ? 1u : 0u);
    if (mode.sends) {
        EXPECT_EQ(records[0].payload, bytes("ab"));
    }
}

TEST_P(SharedClipboardModeTest, LocalCopiesReachTheAgent) {
    const Mode mode = GetParam();
    const std::string rtf = "{\\rtf1\\ansi local}";
    const std::string html = "<i>local caf\xc3\xa9</i>";
    // QClipboard::setMimeData takes ownership of this object.
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8("local caf\xc3\xa9"));
    data->setData(kRtf, qbytes(rtf));
    data->setHtml(QString::fromUtf8(html.c_str()));
    QGuiApplication::clipboard()->setMimeData(data);
    // Ten UTF-16 units.
    ASSERT_TRUE(typedClipboardTextReached(10));
    auto records = recordsAtAgent();
    if (mode.sends) {
        // In order: text, RTF, HTML. The first record of the copy carries clearFlag 0 and the next
        // two 0x80000000.
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].format, 1u);
        EXPECT_EQ(records[0].clearFlag, 0u);
        EXPECT_EQ(records[0].payload, bytes("local caf\xc3\xa9"));
        EXPECT_EQ(records[1].format, 3u);
        EXPECT_EQ(records[1].clearFlag, 0x80000000u);
        EXPECT_EQ(records[1].payload, bytes(rtf));
        EXPECT_EQ(records[2].format, 4u);
        EXPECT_EQ(records[2].clearFlag, 0x80000000u);
        EXPECT_EQ(records[2].payload, bytes(html));
    } else {
        EXPECT_TRUE(records.empty());
    }

    // A picture alone: one record, clearing what the agent holds. The text
    // then typed is the empty one, so a copy of text marks the order.
    const auto picture = opaquePicture(4, 6, 2);
    // The picture first, then the text copy that the typed-text wait depends on.
    QGuiApplication::clipboard()->setImage(toQImage(picture));
    QGuiApplication::clipboard()->setText("z");
    ASSERT_TRUE(typedClipboardTextReached(1));
    records = recordsAtAgent();
    if (mode.sends) {
        // Two records more than before: the picture fourth and "z" fifth.
        ASSERT_EQ(records.size(), 5u);
        EXPECT_EQ(records[3].format, 5u);
        EXPECT_EQ(records[3].clearFlag, 0u);
        // An opaque picture crosses unchanged, so the decoded image equals the original exactly.
        EXPECT_EQ(viewer::ClipboardImageRecord::decode(records[3].payload).image, picture);
        EXPECT_EQ(records[4].payload, bytes("z"));
    } else {
        EXPECT_TRUE(records.empty());
    }
}

TEST_P(SharedClipboardModeTest, TheCopyPasteChoicesActAndOpenTheRemoteDesktop) {
    const Mode mode = GetParam();
    auto& host = *controller->mainMenuHost();
    // With receiving on, asking for the remote clipboard sends one request to the agent; with it
    // off, none.
    host.onGetRemoteClipboardSelected();
    QGuiApplication::clipboard()->setText("x");
    // Sending again without a new copy sends nothing more.
    host.onSendRemoteClipboardSelected();
    ASSERT_TRUE(typedClipboardTextReached(1));
    EXPECT_EQ(agent->receivedOfType(ClipboardManager::kRequestPacket).size(), mode.receives ? 1u : 0u);
    EXPECT_EQ(recordsAtAgent().size(), mode.sends ? 1u : 0u);
    EXPECT_EQ(controller->previous_tab(), 0);
}

// One run per status value, covering every combination of sending and receiving.
INSTANTIATE_TEST_SUITE_P(Modes, SharedClipboardModeTest,
                         testing::Values(Mode{ClipboardManager::kStatusOff, false, false},
                                         Mode{ClipboardManager::kStatusLocalToRemote, true, false},
                                         Mode{ClipboardManager::kStatusRemoteToLocal, false, true},
                                         Mode{ClipboardManager::kStatusBoth, true, true}),
                         [](const testing::TestParamInfo<Mode>& info) {
                             // Names each run by its status number, as Status followed by the
                             // value.
                             return "Status" + std::to_string(info.param.status);
                         });

// A clipboard that cannot tell when it changes: the window's activation and
// its return from the dock are what send the copy.
class WindowEventsClipboardTest : public ClipboardSessionBase {
protected:
    // No saved status: the test then expects both directions to be on.
    void SetUp() override { startWith(fake, std::nullopt); }

    std::shared_ptr<test::clipboard::FakeClipboard> fake = std::make_shared<test::clipboard::FakeClipboard>();
};

TEST_F(WindowEventsClipboardTest, ActivationAndRestoringSendANewCopyOnce) {
    EXPECT_EQ(clipboardManager()->clipboardStatus(), ClipboardManager::kStatusBoth);
    fake->userCopies({.text = bytes("first")});
    // A second activation without a new copy must not send again: one record after both.
    controller->windowDidBecomeKey();
    controller->windowDidBecomeKey();
    ASSERT_TRUE(agentReceived(ClipboardManager::kRecordPacket, 1));

    fake->userCopies({.text = bytes("second")});
    // Minimizing and restoring the window is the second path that sends a copy.
    window->setWindowState(Qt::WindowMinimized);
    window->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(agentReceived(ClipboardManager::kRecordPacket, 2));
    // "second" is six UTF-16 units, so the wait confirms no third record is still on its way.
    ASSERT_TRUE(typedClipboardTextReached(6));
    const auto records = recordsAtAgent();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].payload, bytes("first"));
    EXPECT_EQ(records[1].payload, bytes("second"));
}

// An agent that takes split clipboard records: large pictures cross as
// acknowledged blocks both ways.
class SplitClipboardSessionTest : public ClipboardSessionBase {
protected:
    void SetUp() override {
        // The session-info extra makes the viewer treat the agent as one that takes split
        // clipboard records.
        startWith(std::make_shared<viewer::QtLocalClipboard>(), std::nullopt,
                  "<supports_clipboard_packet_split>true</supports_clipboard_packet_split>");
        // Reassembled packets are stored under mutex_, since the test thread reads them while the
        // agent's handler adds them.
        assembler_.setOnPacketAvailable([this](uint32_t type, noxa::ByteView packet) {
            std::lock_guard lock(mutex_);
            assembled_.emplace_back(type, Bytes(packet.begin(), packet.end()));
        });
        // Each processed block is acknowledged back to the viewer under kSentBlockAckPacket.
        assembler_.setOnNewBlockProcessed([agent = agent](noxa::ByteView ack) {
            agent->send(ClipboardManager::kSentBlockAckPacket, ack);
        });
        // The login is over: the agent now plays the clipboard's far end.
        agent->setPacketHandler([this](const viewer::VuPacket& packet) {
            // Blocks of any other packet type are ignored here.
            if (packet.type == ClipboardManager::kSentBlockPacket) assembler_.HandleNewBlock(packet.data);
        });
    }

    std::vector<std::pair<uint32_t, Bytes>> assembled() {
        // Hands back a copy, so the caller reads it without holding the lock.
        std::lock_guard lock(mutex_);
        return assembled_;
    }

    viewer::PacketAssemblerManager assembler_;
    std::mutex mutex_;
    std::vector<std::pair<uint32_t, Bytes>> assembled_;
};

TEST_F(SplitClipboardSessionTest, LargePicturesCrossAsAcknowledgedBlocks) {
    ASSERT_TRUE(clipboardManager()->SupportsPacketSplit());
    // 300 x 300 pixels: a record of 360036 bytes, three blocks.
    const auto local = opaquePicture(300, 300, 3);
    QGuiApplication::clipboard()->setImage(toQImage(local));
    ASSERT_TRUE(running([&] { return !assembled().empty(); }));
    // The whole record crossed as three blocks and never as one plain record.
    EXPECT_EQ(agent->receivedOfType(ClipboardManager::kSentBlockPacket).size(), 3u);
    EXPECT_TRUE(agent->receivedOfType(ClipboardManager::kRecordPacket).empty());
    const auto sent = assembled();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, ClipboardManager::kSplitSentType);
    // The reassembled payload is an ordinary clipboard record and decodes to the local picture.
    const ReceivedRecord record = readRecord(sent[0].second);
    EXPECT_EQ(record.format, 5u);
    EXPECT_EQ(viewer::ClipboardImageRecord::decode(record.payload).image, local);

    // 320 x 240 pixels: 307200 bytes of picture, also cut into three blocks.
    const auto remote = opaquePicture(320, 240, 4);
    viewer::PacketSplitter splitter;
    std::vector<Bytes> blocks;
    // The splitter's blocks are gathered for sending; the bool it passes is not used here.
    splitter.setOnNewBlockAvailable(
        [&](noxa::ByteView block, bool&) { blocks.emplace_back(block.begin(), block.end()); });
    splitter.Add(ClipboardManager::kSplitReceivedType,
                 viewer::encodeClipboardRecord(5, *viewer::ClipboardImageRecord::encode(remote), true),
                 ClipboardManager::kMaxBlockSize, false);
    ASSERT_EQ(blocks.size(), 3u);
    for (const auto& block : blocks) ASSERT_TRUE(agent->send(ClipboardManager::kReceivedBlockPacket, block));
    // The viewer must acknowledge each of the three blocks.
    ASSERT_TRUE(agentReceived(ClipboardManager::kBlockAckPacket, 3));
    // Polls until the reassembled picture, at its full size, is on the local clipboard.
    ASSERT_TRUE(running([&] { return QGuiApplication::clipboard()->image().size() == QSize(320, 240); }));
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888), toQImage(remote));
    // What the agent wrote is not sent back.
    main->drain();
    // Still three blocks sent: the picture written from the remote side went nowhere.
    EXPECT_EQ(agent->receivedOfType(ClipboardManager::kSentBlockPacket).size(), 3u);
}

}  // namespace
