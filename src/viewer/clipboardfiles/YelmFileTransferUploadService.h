#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "noxautils/Bytes.h"
#include "platform/AsyncTask.h"
#include "viewer/feature/PacketSender.h"

namespace viewer {

// Opens and reads the offered local files for the upload service.
class YelmFileUploadProvider {
public:
    virtual ~YelmFileUploadProvider() = default;
    // Fails when the path is not one of the offered files or cannot be
    // opened.
    virtual platform::AsyncTask<platform::Done> openFile(const std::string& path) = 0;
    virtual platform::AsyncTask<noxa::Bytes> readFileWithOffset(uint64_t offset, uint64_t bytesToRead) = 0;
    virtual void closeFile() = 0;
};

// The serving side of one offer: sends the file list as the clipboard's
// content (packet 3, format 7) and answers the remote side's opens with a
// new transfer id and its reads with the bytes read.
//
// Every request gets an answer, so the remote side is never left waiting:
// a file that cannot be opened is answered with an empty transfer id, and a
// read that fails or names another transfer id than the last one given with
// a byte count of 0. Reads are capped at 64 KiB.
//
// Threads: messages arrive on the file copy's serial queue, and the
// provider's continuations run there too (`continuations`).
class YelmFileTransferUploadService : public std::enable_shared_from_this<YelmFileTransferUploadService> {
public:
    static std::shared_ptr<YelmFileTransferUploadService> initWithConnection(
        std::weak_ptr<PacketSender> connection, std::weak_ptr<YelmFileUploadProvider> provider,
        platform::Executor continuations);

    // Sends the list document (packet 3: the clipboard record header of
    // format 7, then the document).
    void sendFilesData(noxa::ByteView document);
    // One message of packet 336 (kinds 6 with reply flag 0, and 7, are this
    // side's).
    void processClipboardModuleData(noxa::ByteView message);

    // A fresh random UUID in upper case, 8-4-4-4-12.
    static std::string makeTransferID();

private:
    YelmFileTransferUploadService(std::weak_ptr<PacketSender> connection,
                                  std::weak_ptr<YelmFileUploadProvider> provider, platform::Executor continuations)
        : connection_(std::move(connection)), provider_(std::move(provider)), continuations_(std::move(continuations)) {}

    void send(uint32_t type, noxa::Bytes message);
    void answerRead(uint32_t requestID, uint64_t offset, noxa::ByteView data);

    const std::weak_ptr<PacketSender> connection_;
    const std::weak_ptr<YelmFileUploadProvider> provider_;
    const platform::Executor continuations_;
    // Serial-queue state: the id of the file opened last.
    std::string transferID_;
};

}  // namespace viewer
