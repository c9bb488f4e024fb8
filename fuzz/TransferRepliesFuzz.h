#pragma once

// What the download and upload reply targets share: one transfer of one
// file in the transfer queue, on a session that records what the viewer
// sends, fed the agent's replies from the fuzz input; and the seeds, a real
// transfer against the simulated agent with each reply recorded as it came.
//
// Input: a run of records, each one reply: its first byte picks the packet
// type among the direction's three, the rest is the body.

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "fixtures/files/RemoteFileSystem.h"
#include "viewer/files/FTPTransferQueue.h"

namespace transfer_fuzz {

namespace fs = std::filesystem;

class Session : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override { sent.push_back({type, std::move(data)}); }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
    std::deque<std::pair<uint32_t, noxa::Bytes>> sent;
};

// One direction of transfer: its name, the first of its three reply types
// (open, blocks or acknowledgements, close), and how a file is queued.
struct Direction {
    const char* name;
    uint32_t firstReplyType;
    std::function<void(viewer::FTPTransferQueue& queue, const fs::path& local)> enqueue;
};

// A folder of this process for the direction's files.
inline fs::path folder(const Direction& direction, const char* which) {
    const auto path = fs::temp_directory_path() /
                      ("farlink-fuzz-" + std::string(direction.name) + "-" + std::to_string(::getpid())) / which;
    fs::create_directories(path);
    return path;
}

// `size` bytes of a fixed pattern in a new file.
inline void writePattern(const fs::path& path, size_t size) {
    noxa::Bytes content(size);
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

// The queue with the direction's one file started.
struct Run {
    std::shared_ptr<Session> session = std::make_shared<Session>();
    std::shared_ptr<viewer::FTPModel> model =
        std::make_shared<viewer::FTPModel>(session, std::weak_ptr<viewer::FTPModelDelegate>());
    std::shared_ptr<viewer::FTPTransferQueue> queue =
        std::make_shared<viewer::FTPTransferQueue>(session, model, std::weak_ptr<viewer::FTPTransferQueueDelegate>());
    std::shared_ptr<viewer::FTPQueueElement> element;

    Run(const Direction& direction, const fs::path& local) {
        direction.enqueue(*queue, local);
        element = queue->GetCurrentItemsOnList().front();
        queue->DispatchPass();
    }
};

// Feeds the input's replies to a transfer run by `Engine`, checking after
// each that the element's state is one of the table's, the engine's window
// holds at most four blocks, and what `check` checks of the engine.
template <class Engine>
void feed(const Direction& direction, const fs::path& local, const uint8_t* data, size_t size,
          const std::function<void(const viewer::FTPQueueElement&, Engine&)>& check = nullptr) {
    fuzz::mainQueue();
    {
        Run run(direction, local);
        fuzz::Input input(data, size);
        while (!input.empty()) {
            fuzz::Input record(input.record());
            const uint32_t type = direction.firstReplyType + record.byte() % 3;
            run.queue->receivePacket(type, record.rest());
            const int32_t state = run.element->State();
            fuzz::check(state >= 0 && state <= 4, "a state outside the table");
            if (const auto engine = std::dynamic_pointer_cast<Engine>(run.queue->engineOf(run.element))) {
                fuzz::check(engine->pendingBlockLimit() <= 4, "a window over four blocks");
                if (check) check(*run.element, *engine);
            }
        }
        run.queue->CancelAllElementsOnQueue();
    }
    fuzz::mainQueue().drain();
}

// One reply of a seed: its type's index among the direction's three, then
// the body.
using Reply = noxa::Bytes;

inline noxa::Bytes recordsOf(const std::vector<Reply>& replies) {
    fuzz::Records records;
    for (const auto& reply : replies) records.record(reply);
    return records.take();
}

// Variants of a recorded transfer that an agent gone wrong would send:
// every reply twice, and each reply of `type` (its index) cut by one byte
// or grown by one.
inline std::vector<fuzz::Seed> wrongCountAndLength(const std::vector<Reply>& replies, uint8_t typeIndex) {
    std::vector<Reply> twice;
    std::vector<Reply> shorter;
    std::vector<Reply> longer;
    for (const auto& reply : replies) {
        twice.push_back(reply);
        twice.push_back(reply);
        shorter.push_back(reply);
        longer.push_back(reply);
        if (reply.size() > 1 && reply[0] == typeIndex) {
            shorter.back().pop_back();
            longer.back().push_back(0);
        }
    }
    return {{"every-reply-twice", recordsOf(twice)},
            {"replies-one-byte-short", recordsOf(shorter)},
            {"replies-one-byte-long", recordsOf(longer)}};
}

// The replies of a whole transfer against the simulated agent serving
// `remote`, in the order they came.
inline std::vector<Reply> recordedReplies(const Direction& direction, const fs::path& remote, const fs::path& local) {
    fixtures::RemoteFileSystem agent(remote.string());
    std::vector<Reply> replies;
    {
        fuzz::mainQueue();
        Run run(direction, local);
        while (!run.session->sent.empty()) {
            auto [type, body] = std::move(run.session->sent.front());
            run.session->sent.pop_front();
            const auto reply = agent.answer(type, body);
            if (!reply) continue;
            noxa::Bytes record{static_cast<uint8_t>(reply->type - direction.firstReplyType)};
            record.insert(record.end(), reply->body.begin(), reply->body.end());
            replies.push_back(std::move(record));
            run.queue->receivePacket(reply->type, reply->body);
        }
    }
    fuzz::mainQueue().drain();
    std::error_code error;
    fs::remove_all(remote.parent_path(), error);
    return replies;
}

// A whole transfer, its first two replies alone, and the variants of wrong
// count and length of the replies of `typeIndex`.
inline std::vector<fuzz::Seed> recordedSeeds(const Direction& direction, const fs::path& remote,
                                             const fs::path& local, const char* firstTwoName, uint8_t typeIndex) {
    const auto replies = recordedReplies(direction, remote, local);
    std::vector<fuzz::Seed> seeds = {
        {direction.name, recordsOf(replies)},
        {firstTwoName, recordsOf(std::vector<Reply>(replies.begin(), replies.begin() + std::min<size_t>(2, replies.size())))}};
    for (auto& seed : wrongCountAndLength(replies, typeIndex)) seeds.push_back(std::move(seed));
    return seeds;
}

}  // namespace transfer_fuzz
