// The agent's clipboard-module messages (packet 336) as the clipboard file
// copy's two services take them: the fetching side in the middle of a file,
// the serving side with a file opened. The checks: every chunk written lies
// within the size the list announced and answers a request that was made;
// every read asks the file for at most 64 KiB.
//
// Input: a run of records, each one message.

#include <memory>

#include "FuzzTarget.h"
#include "viewer/clipboardfiles/ClipboardModuleMessage.h"
#include "viewer/clipboardfiles/YelmFileTransferDownloadService.h"
#include "viewer/clipboardfiles/YelmFileTransferUploadService.h"

namespace {

using namespace viewer;
namespace module = viewer::ClipboardModule;

// Small enough that a whole reply fits in one input record.
constexpr uint64_t kFileSize = 1000;

class NullSender : public PacketSender {
public:
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        fuzz::check(type == module::kPacketType || type == 3, "a packet of another type");
        if (type == module::kPacketType) {
            if (const auto read = module::decodeRead(data)) {
                fuzz::check(read->bytesToRead <= module::kMaxChunk, "a request over 64 KiB");
                fuzz::check(read->offset + read->bytesToRead <= kFileSize, "a request past the file");
            }
            if (const auto reply = module::decodeData(data)) fuzz::check(reply->byteCount <= module::kMaxChunk, "a reply over 64 KiB");
        }
    }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return false; }
};

class CheckingProvider : public YelmFileDownloadProvider, public YelmFileUploadProvider {
public:
    platform::AsyncTask<platform::Done> writeData(noxa::Bytes data, int64_t offset) override {
        fuzz::check(offset >= 0 && uint64_t(offset) + data.size() <= kFileSize, "a write past the announced size");
        fuzz::check(!data.empty() && data.size() <= module::kMaxChunk, "a write of a size never asked for");
        return platform::AsyncTask<platform::Done>::fromValue({});
    }
    platform::AsyncTask<platform::Done> openFile(const std::string&) override {
        return platform::AsyncTask<platform::Done>::fromValue({});
    }
    platform::AsyncTask<noxa::Bytes> readFileWithOffset(uint64_t, uint64_t count) override {
        fuzz::check(count <= module::kMaxChunk, "a read over 64 KiB");
        return platform::AsyncTask<noxa::Bytes>::fromValue(noxa::Bytes(size_t(count) % 7, 0x42));
    }
    void closeFile() override {}
};

YelmRemoteFileItem announced() {
    return YelmRemoteFileItem::remoteFileItemWithRemoteDictionary(
        {{{"name", "f"}, {"fullpath", "/f"}, {"sizel", std::to_string(kFileSize)}}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto sender = std::make_shared<NullSender>();
    const auto provider = std::make_shared<CheckingProvider>();
    const auto download =
        YelmFileTransferDownloadService::initWithConnection(sender, provider, platform::immediateExecutor());
    const auto upload = YelmFileTransferUploadService::initWithConnection(sender, provider, platform::immediateExecutor());
    platform::CancellationTokenSource token;
    download->openFile("/f", token.token());
    download->downloadFile(announced(), "T", token.token());
    fuzz::Input input(data, size);
    while (!input.empty()) {
        const noxa::ByteView message = input.record();
        download->processClipboardModuleData(message);
        upload->processClipboardModuleData(message);
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    fuzz::Records replies;
    replies.record(module::encodeOpen(true, "T"));
    replies.record(module::encodeData(0, 0, noxa::Bytes(kFileSize, 0x11)));
    replies.record(module::encodeData(1, 0, {}));
    return {
        {"whole-file", replies.take()},
        {"open-and-reads", fuzz::Records()
                               .record(module::encodeOpen(false, "/home/user/a.txt"))
                               .record(module::encodeRead({0, 65536, 0, "T"}))
                               .record(module::encodeRead({1, 0, 0, "T"}))
                               .take()},
    };
}
