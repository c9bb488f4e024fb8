// The agent's replies to an upload (16 upload reply, 17 acknowledgements,
// 18 close) handed to the transfer queue while one upload is in transfer.
//
// Input: a run of records, each one reply: its first byte picks the packet
// type, the rest is the body.

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

#include "FuzzTarget.h"
#include "fixtures/files/RemoteFileSystem.h"
#include "viewer/files/FTPTransferQueue.h"

namespace {

namespace fs = std::filesystem;

class Session : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override { sent.push_back({type, std::move(data)}); }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
    std::deque<std::pair<uint32_t, noxa::Bytes>> sent;
};

constexpr uint32_t kTypes[] = {16, 17, 18};

fs::path folder(const char* which) {
    const auto path = fs::temp_directory_path() / ("farlink-fuzz-upload-" + std::to_string(::getpid())) / which;
    fs::create_directories(path);
    return path;
}

struct Run {
    std::shared_ptr<Session> session = std::make_shared<Session>();
    std::shared_ptr<viewer::FTPModel> model =
        std::make_shared<viewer::FTPModel>(session, std::weak_ptr<viewer::FTPModelDelegate>());
    std::shared_ptr<viewer::FTPTransferQueue> queue =
        std::make_shared<viewer::FTPTransferQueue>(session, model, std::weak_ptr<viewer::FTPTransferQueueDelegate>());
    std::shared_ptr<viewer::FTPQueueElement> element;

    explicit Run(const fs::path& local) {
        const auto path = local / "f.bin";
        if (!fs::exists(path)) {
            noxa::Bytes content(3 * 65536 + 10);
            for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        }
        queue->AddElementsToUpload({viewer::FTPElement::CreateFileElement("f.bin", path.string())}, "/in");
        element = queue->GetCurrentItemsOnList().front();
        queue->DispatchPass();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::mainQueue();
    const auto local = folder("local");
    {
        Run run(local);
        fuzz::Input input(data, size);
        while (!input.empty()) {
            fuzz::Input record(input.record());
            const uint32_t type = kTypes[record.byte() % std::size(kTypes)];
            run.queue->receivePacket(type, record.rest());
            const int32_t state = run.element->State();
            fuzz::check(state >= 0 && state <= 4, "a state outside the table");
            if (const auto engine = std::dynamic_pointer_cast<viewer::VuFileSend>(run.queue->engineOf(run.element)))
                fuzz::check(engine->pendingBlockLimit() <= 4, "a window over four blocks");
        }
        run.queue->CancelAllElementsOnQueue();
    }
    fuzz::mainQueue().drain();
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    // A real upload to the simulated agent, each reply recorded as it came.
    const auto remote = folder("seed-remote");
    const auto local = folder("seed-local");
    fixtures::RemoteFileSystem agent(remote.string());
    fuzz::Records whole;
    fuzz::Records firstBlocks;
    size_t count = 0;
    {
        fuzz::mainQueue();
        Run run(local);
        while (!run.session->sent.empty()) {
            auto [type, body] = std::move(run.session->sent.front());
            run.session->sent.pop_front();
            const auto reply = agent.answer(type, body);
            if (!reply) continue;
            noxa::Bytes record{static_cast<uint8_t>(reply->type - 16)};
            record.insert(record.end(), reply->body.begin(), reply->body.end());
            whole.record(record);
            if (count++ < 2) firstBlocks.record(record);
            run.queue->receivePacket(reply->type, reply->body);
        }
    }
    fuzz::mainQueue().drain();
    std::error_code error;
    fs::remove_all(remote.parent_path(), error);
    return {{"upload", whole.take()}, {"open-and-first-ack", firstBlocks.take()}};
}
