/*
 * Moves clipboard data between the local clipboard, the connection and the file copy. A local
 * change is read once per change count, turned into records by encodeClipboardRecord and sent
 * whole or through the splitter. ProcessClipboardPacket sends incoming packets on by type; split
 * blocks are rebuilt by the assembler and, like whole records, end in ProcessRemoteClipboard,
 * which decodes them onto the local clipboard. The status atomic gates each direction.
 * connectSplitTransport needs the manager already owned by a shared_ptr, which
 * initWithVuConnection ensures before returning it.
 */
#include "viewer/clipboard/ClipboardManager.h"

#include <string_view>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextEncoding.h"
#include "viewer/input/ControlRecords.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// True for status 1 and 3, the statuses that send the local clipboard to the agent.
bool sendsLocal(uint64_t status) {
    return status == ClipboardManager::kStatusLocalToRemote || status == ClipboardManager::kStatusBoth;
}
// True for status 2 and 3, the statuses that take the agent's clipboard.
bool receivesRemote(uint64_t status) {
    return status == ClipboardManager::kStatusRemoteToLocal || status == ClipboardManager::kStatusBoth;
}

}  // namespace

// The manager is owned by a shared_ptr before connectSplitTransport runs, because weak_from_this
// gives an empty weak pointer until then and every split callback would find no manager.
std::shared_ptr<ClipboardManager> ClipboardManager::initWithVuConnection(Peers peers, bool remoteSupportsSplit,
                                                                        uint64_t status) {
    std::shared_ptr<ClipboardManager> manager(new ClipboardManager(std::move(peers), remoteSupportsSplit, status));
    manager->connectSplitTransport();
    return manager;
}

ClipboardManager::ClipboardManager(Peers peers, bool remoteSupportsSplit, uint64_t status)
    : SupportsPacketSplit_(remoteSupportsSplit), peers_(std::move(peers)) {
    // Statuses 0 to 3 are taken as given; a larger value keeps the member's default of 3. Example:
    // status 7 logs an error and shares both ways.
    if (status <= kStatusBoth) {
        clipboardStatus_ = status;
    } else {
        log::error("ClipboardManager::initWithVuConnection - Status {} unknown, sharing both ways", status);
    }
    log::info("ClipboardManager::initWithVuConnection - Clipboard status set to: {}", clipboardStatus_.load());
    // Taking the current count as seen makes the first HandleSendLocalClipboard send nothing until
    // the local clipboard changes again.
    if (peers_.clipboard) clipboardChangeCount_ = peers_.clipboard->changeCount();
}

ClipboardManager::~ClipboardManager() {
    // Splits are stopped first so no more blocks are cut while the manager goes away.
    ClipPacketSplitter_.StopAllSplitters();
    if (peers_.clipboard) peers_.clipboard->clear();
}

void ClipboardManager::connectSplitTransport() {
    // The callbacks hold the manager weakly, so the splitter and assembler it owns keep no strong
    // reference back to it; once the manager or the connection is gone, their work is dropped.
    const std::weak_ptr<ClipboardManager> weak = weak_from_this();
    ClipPacketSplitter_.setOnNewBlockAvailable([weak](noxa::ByteView block, bool& shouldContinue) {
        const auto manager = weak.lock();
        const auto connection = manager ? manager->peers_.connection.lock() : nullptr;
        if (!connection) {
            // With no manager or connection the splitter is told to stop this split rather than
            // cut blocks that cannot be sent.
            shouldContinue = false;
            return;
        }
        connection->sendPacketWithType(kSentBlockPacket, noxa::Bytes(block.begin(), block.end()));
        shouldContinue = true;
    });
    ClipPacketAssembler_.setOnPacketAvailable([weak](uint32_t type, noxa::ByteView packet) {
        const auto manager = weak.lock();
        if (!manager) return;
        // Only reassembled records of inner type 9 come from the agent's clipboard; any other
        // inner type is logged and dropped.
        if (type != kSplitReceivedType) {
            log::info("ClipboardManager::HandleOnNewPacketAvailable - Packet of type {} dropped", type);
            return;
        }
        manager->ProcessRemoteClipboard(packet);
    });
    // Each block the assembler has processed is acknowledged with packet 339, the acknowledgement
    // the agent's side of the split waits for.
    ClipPacketAssembler_.setOnNewBlockProcessed([weak](noxa::ByteView ack) {
        const auto manager = weak.lock();
        const auto connection = manager ? manager->peers_.connection.lock() : nullptr;
        if (connection) connection->sendPacketWithType(kBlockAckPacket, noxa::Bytes(ack.begin(), ack.end()));
    });
}

void ClipboardManager::setClipboardStatus(uint64_t status) {
    // exchange stores the new status and returns the old one in one step, so setting the same
    // status again does nothing and a repeated 0 does not clear twice.
    if (clipboardStatus_.exchange(status) == status) return;
    // Only switching off stops the file copy's watching and clears the local clipboard; a change
    // between other statuses leaves the clipboard as it is.
    if (status == kStatusOff) {
        if (peers_.fileTransfer) peers_.fileTransfer->stopWatching();
        log::info("ClipboardManager::setClipboardStatus - Cleaning clipboard...");
        if (peers_.clipboard) peers_.clipboard->clear();
    }
    log::info("ClipboardManager::setClipboardStatus - Clipboard status set to: {}", status);
}

void ClipboardManager::HandleGetRemoteClipboard() {
    if (!receivesRemote(clipboardStatus())) return;
    const auto connection = peers_.connection.lock();
    if (!connection) return;
    // The request is an empty packet 9; a packet 9 that arrives carries a record and is handled
    // below.
    connection->sendPacketWithType(kRequestPacket, noxa::Bytes());
    log::info("ClipboardManager::HandleGetRemoteClipboard - Requested remote clipboard...");
}

void ClipboardManager::ProcessClipboardPacket(uint32_t type, noxa::ByteView data) {
    // Packet types not listed are ignored without a log entry.
    switch (type) {
    case kRequestPacket:
        ProcessRemoteClipboard(data);
        break;
    case kModuleDataPacket:
        if (peers_.fileTransfer) peers_.fileTransfer->processClipboardModuleData(data);
        break;
    case kReceivedBlockPacket:
        ClipPacketAssembler_.HandleNewBlock(data);
        break;
    case kSentBlockAckPacket:
        ClipPacketSplitter_.HandlePacketFromAssembler(data);
        break;
    default:
        break;
    }
}

// All pending splits are stopped when the connection is flushed.
void ClipboardManager::connectionFlushed() { ClipPacketSplitter_.StopAllSplitters(); }

void ClipboardManager::watchFolder(const std::filesystem::path& folder) {
    if (peers_.fileTransfer) peers_.fileTransfer->watchFolder(folder);
}

void ClipboardManager::HandleSendLocalClipboard() {
    if (!sendsLocal(clipboardStatus()) || !peers_.clipboard) return;
    const uint64_t count = peers_.clipboard->changeCount();
    // The count is stored before the contents are read, so a change whose contents prove empty
    // still counts as seen and is not retried. Example: seen 5, clipboard at 6, contents empty:
    // the stored count becomes 6 and nothing is sent.
    if (clipboardChangeCount_.exchange(count) == count) return;
    const LocalClipboardContents contents = peers_.clipboard->contents();
    if (contents.empty) return;

    // Files go to the file copy only when the agent copies through the clipboard and a file copy
    // exists; otherwise any text or picture the contents hold is sent instead.
    if (!contents.fileUrls.empty() && peers_.agentSupportsCopyPaste && peers_.fileTransfer) {
        peers_.fileTransfer->performUpload(contents.fileUrls);
        return;
    }
    bool clear = true;
    // Texts are tried in this order; the first one sent clears the agent's clipboard and later
    // ones are added to it. Example: text and HTML present, no RTF: text goes with clear, HTML
    // with add.
    const std::pair<uint32_t, const std::optional<noxa::Bytes>*> texts[] = {
        {uint32_t(ClipboardType::Text), &contents.text},
        {uint32_t(ClipboardType::Rtf), &contents.rtf},
        {uint32_t(ClipboardType::Html), &contents.html},
    };
    for (const auto& [format, data] : texts) {
        if (!*data || (*data)->empty()) continue;
        sendLocalClipboardEx(*data, format, clear);
        clear = false;
        log::info("ClipboardManager::HandleSendLocalClipboard - Clipboard Data sent for type: {} with size: {}", format,
                  (*data)->size());
    }
    // A picture whose byte count does not match width x height x 4 is not encoded; texts already
    // sent stay sent.
    if (contents.image) {
        auto payload = ClipboardImageRecord::encode(*contents.image);
        if (!payload) {
            log::error("ClipboardManager::HandleSendLocalClipboard - Image of {}x{} has {} bytes, not sent",
                       contents.image->width, contents.image->height, contents.image->rgba.size());
            return;
        }
        sendLocalClipboardEx(payload, uint32_t(ClipboardType::Image), true);
    }
}

void ClipboardManager::sendLocalClipboardEx(const std::optional<noxa::Bytes>& data, uint32_t format, bool clear) {
    if (!data) {
        log::error("ClipboardManager::sendLocalClipboardEx - Data is nil");
        return;
    }
    noxa::Bytes record = encodeClipboardRecord(format, *data, clear);
    log::info("ClipboardManager::sendLocalClipboardEx - Sending format: {} ClipHeaderSize: {} BytesLenght: {} "
              "TotalSize: {}",
              format, ClipboardHeader::kSize, data->size(), record.size());
    sendRecord(std::move(record), format);
}

void ClipboardManager::sendRecord(noxa::Bytes record, uint32_t) {
    // With split support the record is queued whole on the splitter, inner type 3, in blocks of at
    // most kMaxBlockSize; the format parameter plays no part in sending.
    if (SupportsPacketSplit_) {
        ClipPacketSplitter_.Add(kSplitSentType, record, kMaxBlockSize, true);
        return;
    }
    const auto connection = peers_.connection.lock();
    // Without a live connection the record is dropped without a log entry.
    if (!connection) return;
    const size_t size = record.size();
    connection->sendPacketWithType(kRecordPacket, std::move(record));
    log::info("ClipboardManager::sendLocalClipboardEx - {} bytes sent...", size);
}

void ClipboardManager::InsertCopiedPassword() {
    if (!peers_.clipboard || !peers_.keyEvents) return;
    const auto text = peers_.clipboard->contents().text;
    if (!text || text->empty()) return;
    // The clipboard text is taken as UTF-8 and re-encoded as UTF-16 little-endian, because each
    // key record carries one UTF-16 unit.
    const auto utf16 = noxa::encodeText(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
                                        noxa::TextEncoding::UTF16LittleEndian);
    if (!utf16) {
        log::error("ClipboardManager::InsertCopiedPassword - The clipboard text is not valid UTF-8");
        return;
    }
    // Two bytes make one unit, capped at kMaxTypedUnits. Example: "aé" gives 4 bytes, so 2 units;
    // a character beyond the Basic Multilingual Plane gives two surrogate units, typed one after
    // the other.
    const size_t units = std::min(utf16->size() / 2, kMaxTypedUnits);
    constexpr uint32_t kDown = ControlRecord::kKeyUnicode;
    constexpr uint32_t kUp = ControlRecord::kKeyUnicode | ControlRecord::kKeyUp;
    // Each unit is typed as a Unicode key down followed by the matching key up.
    for (size_t i = 0; i < units; ++i) {
        const uint32_t unit = noxa::loadLE16(utf16->data() + 2 * i);
        peers_.keyEvents(kDown, ControlRecord::kUnicodeKey, unit);
        peers_.keyEvents(kUp, ControlRecord::kUnicodeKey, unit);
    }
}

void ClipboardManager::ProcessRemoteClipboard(noxa::ByteView data) {
    log::info("ClipboardManager::ProcessRemoteClipboard - Called...");
    // An off status, empty data or a missing local clipboard ends here without a log entry.
    if (!receivesRemote(clipboardStatus()) || data.empty() || !peers_.clipboard) return;
    const DecodedClipboardRecord record = decodeClipboardRecord(data);
    switch (record.error) {
    case ClipboardRecordError::None:
        break;
    // A record shorter than its header is dropped without a log entry.
    case ClipboardRecordError::TooShort:
        return;
    case ClipboardRecordError::LengthTooLarge:
        log::error("ClipboardManager::ProcessRemoteClipboard - Record declares {} bytes, {} received",
                   record.header.length, data.size() - ClipboardHeader::kSize);
        return;
    case ClipboardRecordError::CrcMismatch:
        log::error("ClipboardManager::ProcessRemoteClipboard - CRC mismatch!");
        return;
    }
    const uint32_t format = record.header.format;
    const std::string typeName = convertToClipFormat(format);
    // "-1" is convertToClipFormat's mark for an unsupported format such as 6; such a record is
    // dropped before the clipboard is touched, so it never clears it.
    if (typeName == "-1") {
        log::error("ClipboardManager::ProcessRemoteClipboard - Unsupported clipboard format: {}", format);
        return;
    }
    // The clear happens before the payload is read, so a picture record that then fails to decode
    // still leaves the clipboard cleared.
    if (record.header.clears()) {
        log::info("ClipboardManager::ProcessRemoteClipboard - Cleaning clipboard...");
        peers_.clipboard->clear();
    }
    noxa::ByteView payload = record.payload;
    switch (ClipboardType(format)) {
    case ClipboardType::Text:
    case ClipboardType::Utf16Text:
    case ClipboardType::Rtf:
    case ClipboardType::Html:
        // One trailing zero byte is removed from text formats so the terminator is not stored.
        // Example: 6 bytes "hello\0" become 5; a second zero before it would stay.
        if (!payload.empty() && payload.back() == 0) payload = payload.first(payload.size() - 1);
        log::info("ClipboardManager::ProcessRemoteClipboard - Set clipboard with data size: {} for clipboardFormat: {} "
                  "ClipboardType: {}",
                  payload.size(), typeName, format);
        peers_.clipboard->addData(ClipboardType(format), noxa::Bytes(payload.begin(), payload.end()));
        break;
    case ClipboardType::Image: {
        auto decoded = ClipboardImageRecord::decode(payload);
        // A picture whose pixel length is 0 is skipped without a log entry.
        if (decoded.error == ClipboardImageRecord::Error::Empty) return;
        if (decoded.error != ClipboardImageRecord::Error::None) {
            log::error("ClipboardManager::ProcessRemoteClipboard - Image record refused ({} payload bytes)",
                       payload.size());
            return;
        }
        log::info("ClipboardManager::ProcessRemoteClipboard - Image Data - Width: {} Height: {} Size: {}",
                  decoded.image.width, decoded.image.height, decoded.image.rgba.size());
        peers_.clipboard->addImage(std::move(decoded.image));
        break;
    }
    case ClipboardType::Files:
        receiveFileList(payload);
        break;
    }
}

void ClipboardManager::receiveFileList(noxa::ByteView xml) {
    // The list is parsed before the check so the log can give the item count even when there is no
    // file copy.
    auto items = ClipboardFiles::parseFilesData(xml);
    if (!peers_.fileTransfer) {
        log::info("ClipboardManager::ProcessRemoteClipboard - {} remote files not offered: no file copy", items.size());
        return;
    }
    // The file copy turns the items into a placeholder, which goes on the local clipboard; pasting
    // it somewhere starts the download there.
    peers_.clipboard->addRemoteFiles(peers_.fileTransfer->remoteFilesCopied(std::move(items)));
}

}  // namespace viewer
