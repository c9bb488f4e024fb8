/*
 * Tests for QtLocalClipboard over the system clipboard, alone and under a ClipboardManager that
 * sends through a RecordingSender. SetUp installs a Qt-backed main queue, so that work posted from
 * other threads runs when Qt events are pumped. It also clears the system clipboard so each test
 * starts empty. The change count and the change handler follow only writes made by others. Formats
 * added one after another are kept side by side, and remote-file placeholders are not reported as
 * local file URLs.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <thread>
#include <vector>

#include "../clipboard/ClipboardFakes.h"
#include "platform/MainQueue.h"
#include "platform/qt/QtMainQueue.h"
#include "support/QtApplication.h"
#include "viewer/clipboard/ClipboardManager.h"
#include "viewer/clipboardui/QtLocalClipboard.h"

namespace {

using farlink::test::pumpUntil;
using noxa::Bytes;
using test::clipboard::RecordingSender;
using viewer::ClipboardManager;
using viewer::ClipboardType;
using viewer::QtLocalClipboard;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

class QtLocalClipboardTest : public testing::Test {
protected:
    void SetUp() override {
        // Binds the main queue to the shared QApplication, so pumping Qt events also runs posted
        // work.
        platform::MainQueue::install(std::make_shared<platform::QtMainQueue>(&farlink::test::qtApplication()));
        QGuiApplication::clipboard()->clear();
        local = std::make_shared<QtLocalClipboard>();
    }
    void TearDown() override {
        // The manager goes first, while the local clipboard and the main queue it may post to are
        // still there.
        manager.reset();
        local.reset();
        platform::MainQueue::install(nullptr);
    }

    void makeManager() {
        // The sender records every packet the manager sends, and the tests read them back by type.
        manager = ClipboardManager::initWithVuConnection({.connection = sender, .clipboard = local}, false);
    }

    std::shared_ptr<QtLocalClipboard> local;
    std::shared_ptr<RecordingSender> sender = std::make_shared<RecordingSender>();
    std::shared_ptr<ClipboardManager> manager;
};

// Writes made through this object leave the count unchanged and do not call the handler. A write
// from outside raises the count by one, and the handler sees the new value.
TEST_F(QtLocalClipboardTest, OnlyOthersChangesMoveTheCountAndCallTheHandler) {
    std::vector<uint64_t> countsSeen;
    local->setOnChange([&] { countsSeen.push_back(local->changeCount()); });
    const uint64_t start = local->changeCount();
    local->addData(ClipboardType::Text, bytes("ours"));
    local->addImage({1, 1, {1, 2, 3, 255}});
    local->clear();
    EXPECT_EQ(local->changeCount(), start);
    EXPECT_TRUE(countsSeen.empty());
    QGuiApplication::clipboard()->setText("the technician's");
    EXPECT_EQ(local->changeCount(), start + 1);
    EXPECT_EQ(countsSeen, std::vector<uint64_t>{start + 1});
}

TEST_F(QtLocalClipboardTest, FormatsAreAddedToWhatIsThere) {
    local->addData(ClipboardType::Text, bytes("h\xc3\xa9"));
    local->addData(ClipboardType::Rtf, bytes("{\\rtf1 x}"));
    local->addData(ClipboardType::Html, bytes("<b>x</b>"));
    // Two pixels of four bytes each, width 2 and height 1, so eight values.
    const viewer::ClipboardImage picture{2, 1, {10, 20, 30, 255, 40, 50, 60, 255}};
    local->addImage(picture);
    const auto contents = local->contents();
    EXPECT_FALSE(contents.empty);
    EXPECT_EQ(contents.text, bytes("h\xc3\xa9"));
    EXPECT_EQ(contents.rtf, bytes("{\\rtf1 x}"));
    EXPECT_EQ(contents.html, bytes("<b>x</b>"));
    EXPECT_EQ(contents.image, picture);

    local->clear();
    EXPECT_TRUE(local->contents().empty);
    // UTF-16 from a Windows agent becomes text; "é" is 0xE9 0x00.
    local->addData(ClipboardType::Utf16Text, Bytes{'h', 0, 0xE9, 0, 0});
    EXPECT_EQ(local->contents().text, bytes("h\xc3\xa9"));
}

TEST_F(QtLocalClipboardTest, RemoteFilesAreNotTakenForLocalCopies) {
    // setMimeData hands ownership to the clipboard, so the test does not delete this object.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile("/home/tech/a.txt")});
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_EQ(local->contents().fileUrls, std::vector<std::string>{"file:///home/tech/a.txt"});

    local->clear();
    // The placeholder makes the clipboard non-empty, yet it is not listed among fileUrls. The
    // manager therefore does not read it as a local copy.
    local->addRemoteFiles({"placeholder", "file:///tmp/farlink/placeholder"});
    const auto contents = local->contents();
    EXPECT_FALSE(contents.empty);
    EXPECT_TRUE(contents.fileUrls.empty());
}

// Both packets are handled on a second thread. The clipboard writes reach the system only when the
// main queue runs, so the test pumps events until HTML appears.
TEST_F(QtLocalClipboardTest, WritesFromTheReceivingThreadReachTheClipboardInOrder) {
    makeManager();
    std::thread receiving([&] {
        manager->ProcessClipboardPacket(ClipboardManager::kRequestPacket,
                                        viewer::encodeClipboardRecord(1, bytes("first"), true));
        manager->ProcessClipboardPacket(ClipboardManager::kRequestPacket,
                                        viewer::encodeClipboardRecord(4, bytes("<i>second</i>"), false));
    });
    receiving.join();
    // The HTML record came second, so once it shows, the text from the first record must already
    // be there.
    ASSERT_TRUE(pumpUntil([] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data != nullptr && data->hasHtml();
    }));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "first");
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->html().toStdString(), "<i>second</i>");

    // What the remote side wrote is not sent back; a new local copy is.
    manager->HandleSendLocalClipboard();
    EXPECT_TRUE(sender->ofType(ClipboardManager::kRecordPacket).empty());
    QGuiApplication::clipboard()->setText("local");
    manager->HandleSendLocalClipboard();
    EXPECT_EQ(sender->ofType(ClipboardManager::kRecordPacket).size(), 1u);
}

TEST_F(QtLocalClipboardTest, APictureCrossesBothWaysUnchanged) {
    makeManager();
    // Pixel (x, y) gets red x*80 and green y*120, so pixel (2, 1) is (160, 120, 200, 255).
    QImage image(3, 2, QImage::Format_RGBA8888);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) image.setPixelColor(x, y, QColor(x * 80, y * 120, 200, 255));
    }
    QGuiApplication::clipboard()->setImage(image);
    manager->HandleSendLocalClipboard();
    const auto records = sender->ofType(ClipboardManager::kRecordPacket);
    ASSERT_EQ(records.size(), 1u);

    QGuiApplication::clipboard()->clear();
    // The recorded packet is fed back as a request, so the picture goes out and then comes in
    // again.
    manager->ProcessClipboardPacket(ClipboardManager::kRequestPacket, records[0]);
    // Qt may return the image in another pixel format, so it is converted before the exact
    // comparison.
    const QImage back = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(back, image);
}

}  // namespace
