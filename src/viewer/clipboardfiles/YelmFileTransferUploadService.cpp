/*
 * Serves the remote side's requests for the files this side offers. An open request goes to the
 * provider, and the provider's continuation, run on the continuations executor, replies with a
 * fresh transfer id and stores it as transferID_. Later read requests must name that id. The
 * connection, the provider and the service itself are held weakly, so each can go away
 * mid-request; a send then does nothing and a continuation then returns early.
 */
#include "viewer/clipboardfiles/YelmFileTransferUploadService.h"

#include <array>

#include "noxautils/log/Log.h"
#include "noxautils/security/NoxaRandomUtils.h"
#include "viewer/clipboard/ClipboardManager.h"
#include "viewer/clipboard/ClipboardRecord.h"
#include "viewer/clipboardfiles/ClipboardModuleMessage.h"

namespace viewer {

namespace log = noxa::log;
namespace module = ClipboardModule;

std::shared_ptr<YelmFileTransferUploadService> YelmFileTransferUploadService::initWithConnection(
    std::weak_ptr<PacketSender> connection, std::weak_ptr<YelmFileUploadProvider> provider,
    platform::Executor continuations) {
    // The constructor is private, so the service is built here, always inside a shared_ptr;
    // weak_from_this in the continuations depends on that.
    return std::shared_ptr<YelmFileTransferUploadService>(
        new YelmFileTransferUploadService(std::move(connection), std::move(provider), std::move(continuations)));
}

std::string YelmFileTransferUploadService::makeTransferID() {
    std::array<uint8_t, 16> bytes{};
    noxa::NoxaRandomUtils::generateRandomBuffer(bytes);
    // These two lines set the version bits of byte 6 to 4 and the variant bits of byte 8, which
    // makes the random bytes a version-4 UUID.
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string id;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, giving hex groups of 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        id += kDigits[bytes[i] >> 4];
        id += kDigits[bytes[i] & 0x0F];
    }
    return id;
}

void YelmFileTransferUploadService::send(uint32_t type, noxa::Bytes message) {
    // Without a live connection the packet is dropped.
    if (const auto connection = connection_.lock()) connection->sendPacketWithType(type, std::move(message));
}

void YelmFileTransferUploadService::sendFilesData(noxa::ByteView document) {
    send(ClipboardManager::kRecordPacket, encodeClipboardRecord(uint32_t(ClipboardType::Files), document, true));
}

void YelmFileTransferUploadService::answerRead(uint32_t requestID, uint64_t offset, noxa::ByteView data) {
    send(module::kPacketType, module::encodeData(requestID, offset, data));
}

void YelmFileTransferUploadService::processClipboardModuleData(noxa::ByteView message) {
    const auto kind = module::kindOf(message);
    const auto provider = provider_.lock();
    if (!kind || !provider) return;
    if (*kind == module::kFileOpen) {
        // Only a message whose reply flag reads as plainly false is served; replies are this
        // side's own kind of message.
        if (module::isOpenReply(message) != false) return;
        const auto open = module::decodeOpen(message);
        if (!open) {
            log::error("YelmFileTransferUploadService - A malformed open request ({} bytes) ignored", message.size());
            return;
        }
        provider->openFile(open->text).then(
            continuations_, [weak = weak_from_this()](const platform::AsyncOutcome<platform::Done>& outcome) {
                const auto service = weak.lock();
                if (!service) return;
                // A file that cannot be opened is answered with an empty id.
                std::string id = outcome.succeeded() ? makeTransferID() : std::string();
                // A failed open leaves the id of the previous file in place.
                if (outcome.succeeded()) service->transferID_ = id;
                noxa::Bytes reply = module::encodeOpen(true, id);
                const size_t length = reply.size();
                service->send(module::kPacketType, std::move(reply));
                log::info("YelmFileTransferUploadService - Upload PCKT_FILE_OPEN transferID: {} {} bytes sent...", id,
                          length);
            });
        return;
    }
    if (*kind != module::kFileRead) return;
    const auto read = module::decodeRead(message);
    if (!read) {
        log::error("YelmFileTransferUploadService - Failed to get transferID from a read request of {} bytes",
                   message.size());
        provider->closeFile();
        return;
    }
    // A byte count of 0 means the remote side is done with the file, so the provider closes it.
    if (read->bytesToRead == 0) {
        log::error("YelmFileTransferUploadService - closeFile, BytesToRead == 0");
        provider->closeFile();
        return;
    }
    // A read naming another id is answered with no data at its requested offset.
    if (read->transferId != transferID_) {
        log::error("YelmFileTransferUploadService - self.tranferID: {} != transferId: {}; read refused", transferID_,
                   read->transferId);
        answerRead(read->requestId, read->offset, {});
        return;
    }
    // A request for 200000 bytes is cut to kMaxChunk.
    const uint64_t count = std::min<uint64_t>(read->bytesToRead, module::kMaxChunk);
    provider->readFileWithOffset(read->offset, count)
        .then(continuations_, [weak = weak_from_this(), requestID = read->requestId,
                               offset = read->offset](const platform::AsyncOutcome<noxa::Bytes>& outcome) {
            const auto service = weak.lock();
            if (!service) return;
            // A failed read is answered with nothing, which ends the file on
            // the remote side.
            service->answerRead(requestID, offset, outcome.succeeded() ? noxa::ByteView(*outcome.value) : noxa::ByteView());
        });
}

}  // namespace viewer
