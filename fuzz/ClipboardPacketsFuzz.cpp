// The agent's clipboard packets as the shared clipboard receives them:
// whole records (9), split blocks of records (337), acknowledgements of our
// blocks (340) and the file copy's data (336). Records carry text, pictures
// and file lists.
//
// Input: a run of packets, each a kind byte (0: 9, 1: 337, 2: 340, 3: 336)
// and a record.

#include <memory>

#include "FuzzTarget.h"
#include "viewer/clipboard/ClipboardManager.h"
#include "viewer/codec/PacketSplitter.h"

namespace {

using viewer::ClipboardManager;

// Indexed by the kind byte: 0 is kRequestPacket, 1 is kReceivedBlockPacket, 2 is
// kSentBlockAckPacket and 3 is kModuleDataPacket. The seeds write their kind bytes in this same
// order.
constexpr uint32_t kTypes[] = {ClipboardManager::kRequestPacket, ClipboardManager::kReceivedBlockPacket,
                               ClipboardManager::kSentBlockAckPacket, ClipboardManager::kModuleDataPacket};

// Takes what the manager writes and checks it against the caps.
class CheckingClipboard : public viewer::LocalClipboard {
public:
    // A count that never changes and empty contents, so the local side never offers anything and
    // the manager only writes into this clipboard.
    uint64_t changeCount() override { return 0; }
    viewer::LocalClipboardContents contents() override { return {}; }
    void clear() override {}
    void addData(viewer::ClipboardType format, noxa::Bytes) override {
        // Only formats 1 to 4 may arrive as plain data, because pictures must come through
        // addImage.
        fuzz::check(uint32_t(format) >= 1 && uint32_t(format) <= 4, "data of a format that is not text");
    }
    void addImage(viewer::ClipboardImage image) override {
        fuzz::check(image.width <= viewer::ClipboardImageRecord::kMaxSide &&
                        image.height <= viewer::ClipboardImageRecord::kMaxSide,
                    "picture over the cap");
        // Four bytes per pixel. For example, the 3x2 seed picture needs 3 * 2 * 4 = 24 bytes.
        fuzz::check(image.rgba.size() == size_t(image.width) * image.height * 4, "picture buffer size");
    }
    void addRemoteFiles(viewer::RemoteFilePlaceholder) override {}
};

class CheckingFileCopy : public viewer::ClipboardFileCopy {
public:
    void performUpload(const std::vector<std::string>&) override {}
    void processClipboardModuleData(noxa::ByteView) override {}
    viewer::RemoteFilePlaceholder remoteFilesCopied(std::vector<viewer::RemoteFileItem> items) override {
        // Caps both the number of files and the fields of each file that a decoded list may hand
        // over.
        fuzz::check(items.size() <= viewer::ClipboardFiles::kMaxFiles, "file list over the cap");
        for (const auto& item : items) {
            fuzz::check(item.fields.size() <= viewer::ClipboardFiles::kMaxFieldsPerFile, "file fields over the cap");
        }
        return {};
    }
    void stopWatching() override {}
    void watchFolder(const std::filesystem::path&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The queue is touched before the manager exists, and it is drained only after the block has
    // destroyed the manager.
    fuzz::mainQueue();
    // Static, so one pair of fakes serves every run. Neither fake keeps any state between calls.
    static const auto clipboard = std::make_shared<CheckingClipboard>();
    static const auto files = std::make_shared<CheckingFileCopy>();
    {
        auto manager =
            ClipboardManager::initWithVuConnection({.clipboard = clipboard, .fileTransfer = files}, true);
        fuzz::Input input(data, size);
        while (!input.empty()) {
            // The kind byte is read before its record, matching the byte-then-record order the
            // seeds write.
            const uint32_t type = kTypes[input.byte() % 4];
            const noxa::ByteView packet = input.record();
            // Decoded here only to check bounds. The manager gets the same packet whether or not
            // it decodes.
            const auto record = viewer::decodeClipboardRecord(packet);
            if (record.error == viewer::ClipboardRecordError::None) {
                // A decoded payload must match the header's length and fit, together with the
                // header, inside the packet.
                fuzz::check(record.payload.size() == record.header.length &&
                                record.payload.size() + viewer::ClipboardHeader::kSize <= packet.size(),
                            "record payload outside the packet");
            }
            manager->ProcessClipboardPacket(type, packet);
        }
    }
    // Runs any work still queued after the manager has gone.
    fuzz::mainQueue().drain();
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    using viewer::encodeClipboardRecord;
    const auto record = [](uint32_t format, noxa::ByteView payload, bool clear) {
        // Kind byte 0 sends the record as kRequestPacket.
        return fuzz::Records().byte(0).record(encodeClipboardRecord(format, payload, clear)).take();
    };
    // Width 3 and height 2 with 24 bytes, which is exactly 3 * 2 * 4.
    const viewer::ClipboardImage picture{3, 2, noxa::Bytes(24, 0x5A)};
    const auto image = *viewer::ClipboardImageRecord::encode(picture);
    const auto fileList = viewer::ClipboardFiles::encodeFilesData({{{{"name", "a.txt"}, {"size", "3"}}}});

    // A record of inner type 9 cut into small blocks, as the agent splits.
    fuzz::Records blocks;
    viewer::PacketSplitter splitter;
    // Each block the splitter produces becomes a record with kind byte 1, which is
    // kReceivedBlockPacket.
    splitter.setOnNewBlockAvailable([&](noxa::ByteView block, bool&) { blocks.byte(1).record(block); });
    splitter.Add(ClipboardManager::kSplitReceivedType, encodeClipboardRecord(4, noxa::bytesOf("<b>split</b>"), true),
                 16, false);

    return {
        {"text-with-zero", record(1, noxa::bytesOf(std::string_view("abc\0", 4)), true)},
        {"utf16-added", record(2, noxa::Bytes{'a', 0, 'b', 0}, false)},
        {"rtf", record(3, noxa::bytesOf("{\\rtf1 x}"), true)},
        {"picture-3x2", record(5, image, true)},
        {"file-list", record(7, fileList, true)},
        {"unsupported-6", record(6, noxa::bytesOf("x"), true)},
        {"split-html", blocks.take()},
        {"module-data", fuzz::Records().byte(3).record(noxa::bytesOf("data")).take()},
    };
}
