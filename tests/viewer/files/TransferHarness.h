/*
 * Test support shared by the transfer tests. RecordingSession stands in for the session: each
 * packet the queue or model sends is kept both in a full history and in a FIFO of packets not yet
 * answered. TransferTest::answerOne takes the oldest unanswered packet, asks the RemoteFileSystem
 * on the remote temp folder for a reply, and delivers that reply to the queue or the model by
 * type. No worker thread runs, so a test queues an element, calls DispatchPass and then answers
 * packets one at a time or all at once. RecordingScreen records the queue's delegate calls and can
 * answer conflicts through a callback the test sets.
 */
#pragma once

// What the transfer tests share: a session that records what the viewer
// sends, the simulated agent's file system answering it one packet at a
// time, and a screen that records the queue's calls.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "fixtures/files/RemoteFileSystem.h"
#include "noxautils/ByteOrder.h"
#include "noxautils/security/VuCRC32.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/files/FTPTransferQueue.h"

namespace transfertest {

namespace fs = std::filesystem;
using namespace viewer;

struct Packet {
    uint32_t type;
    noxa::Bytes data;
};

struct Event {
    uint32_t type;
    std::string text;
    int64_t number;
};

class RecordingSession : public PacketSender {
public:
    // The data is copied into the history and moved into the FIFO, since both lists need it.
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        std::lock_guard lock(mutex);
        sent.push_back({type, data});
        unanswered.push_back({type, std::move(data)});
    }
    using PacketSender::sendPacketWithType;
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t event, const std::string& text, int64_t number) override {
        std::lock_guard lock(mutex);
        events.push_back({event, text, number});
        return true;
    }
    // Counts every packet of this type ever sent, whether it has been answered or not.
    size_t count(uint32_t type) {
        std::lock_guard lock(mutex);
        return static_cast<size_t>(std::count_if(sent.begin(), sent.end(), [type](auto& p) { return p.type == type; }));
    }
    // Returns each packet body of this type as raw bytes in a string, in the order sent.
    std::vector<std::string> texts(uint32_t type) {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& p : sent)
            if (p.type == type) out.emplace_back(p.data.begin(), p.data.end());
        return out;
    }

    std::mutex mutex;
    std::vector<Packet> sent;
    std::deque<Packet> unanswered;
    std::vector<Event> events;
};

class RecordingScreen : public FTPTransferQueueDelegate {
public:
    // The conflict is noted first, then handed to answer when the test has set it. When answer is
    // unset, nothing else happens.
    void HandleFileConflict(const std::shared_ptr<FTPQueueElement>& element) override {
        note("conflict " + element->Element()->Name());
        if (answer) answer(element);
    }
    // Noted as "error <messageKey> <fileName>", for example "error localfile_not_found gone.bin".
    void ShowErrorMsg(const FTPAlert& alert) override { note("error " + alert.messageKey + " " + alert.fileName); }
    void OpenLocalFile(const std::string& path) override { note("open " + path); }
    void RevealInFileViewer(const std::string& path) override { note("reveal " + path); }
    void AddFTPEvent(uint32_t type, const std::string& text, int64_t, double) override {
        note("event " + std::to_string(type) + " " + text);
    }
    void UpdateProgressViewProgressColumn(const std::shared_ptr<FTPQueueElement>&) override { note("progress"); }

    void note(const std::string& call) {
        std::lock_guard lock(mutex);
        calls.push_back(call);
    }
    bool saw(const std::string& call) {
        std::lock_guard lock(mutex);
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::function<void(const std::shared_ptr<FTPQueueElement>&)> answer;
    std::mutex mutex;
    std::vector<std::string> calls;
};

// Output depends only on seed and size, and a shorter run is a prefix of a longer one with the
// same seed. Each byte is the low 8 bits of one mt19937 draw.
inline noxa::Bytes randomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    noxa::Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// Creates any missing parent folders and truncates an existing file before writing.
inline void writeFile(const fs::path& path, noxa::ByteView bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A missing file gives empty bytes, because the failed stream yields an empty range.
inline noxa::Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return noxa::Bytes(std::istreambuf_iterator<char>(in), {});
}

// A remote folder and a local folder on temporary space, the agent's file
// system on the remote one, and a transfer queue whose worker the test
// drives pass by pass (no thread), with replies handed over one at a time.
class TransferTest : public testing::Test {
protected:
    void SetUp() override {
        // Parameterized tests have names like "BlocksContentAndOneClose/2", and the '/' is
        // replaced so the name can form one folder name.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        // The pid and test name make the folder unique, and anything left from an earlier run is
        // removed first.
        const auto base = fs::temp_directory_path() / ("farlink-transfer-" + std::to_string(::getpid()) + "-" + name);
        std::error_code error;
        fs::remove_all(base, error);
        remote = base / "remote";
        local = base / "local";
        fs::create_directories(remote);
        fs::create_directories(local);
        agent = std::make_unique<fixtures::RemoteFileSystem>(remote.string());
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        // The model has no delegate and is set to a Linux agent.
        model = std::make_shared<FTPModel>(session, std::weak_ptr<FTPModelDelegate>());
        model->setRemotePlatform(kRemoteLinux, true);
        // The queue gets the recording screen as its delegate, and no worker thread is started, so
        // nothing moves until a test calls DispatchPass or answers a packet.
        queue = std::make_shared<FTPTransferQueue>(session, model, screen);
    }

    void TearDown() override {
        queue.reset();
        model.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        std::error_code error;
        fs::remove_all(remote.parent_path(), error);
    }

    // Answers the oldest packet the viewer sent and hands the reply to the
    // queue, through `tamper` first; the type answered, 0 when nothing was
    // waiting.
    uint32_t answerOne(const std::function<void(fixtures::RemoteFileSystem::Reply&)>& tamper = nullptr) {
        Packet packet;
        {
            // The lock is held only while popping, because delivering the reply can make the queue
            // send new packets, and sendPacketWithType takes this same mutex.
            std::lock_guard lock(session->mutex);
            if (session->unanswered.empty()) return 0;
            packet = std::move(session->unanswered.front());
            session->unanswered.pop_front();
        }
        auto reply = agent->answer(packet.type, packet.data);
        // A packet with no reply still counts as answered and returns its type, so answerAll keeps
        // going.
        if (!reply) return packet.type;
        if (tamper) tamper(*reply);
        // When deliver is set, it receives every reply. Otherwise reply types 16 to 18 and 32 to
        // 34 go to the queue and all others go to the model.
        if (deliver) deliver(reply->type, reply->body);
        else if ((reply->type >= 16 && reply->type <= 18) || (reply->type >= 32 && reply->type <= 34))
            queue->receivePacket(reply->type, reply->body);
        else model->receivePacket(reply->type, reply->body);
        return packet.type;
    }
    // Runs until the FIFO is empty, including packets sent in reaction to earlier replies.
    void answerAll() {
        while (answerOne() != 0) {
        }
    }
    size_t unanswered(uint32_t type) {
        std::lock_guard lock(session->mutex);
        return static_cast<size_t>(std::count_if(session->unanswered.begin(), session->unanswered.end(),
                                                 [type](auto& p) { return p.type == type; }));
    }

    // Writes the file at the top of the remote folder and returns an element with path "/name" and
    // its size as text, seeded so the content can be rebuilt.
    std::shared_ptr<FTPElement> remoteFile(const std::string& name, size_t size, uint32_t seed = 1) {
        writeFile(remote / name, randomBytes(size, seed));
        auto element = FTPElement::CreateFileElement(name, "/" + name);
        element->setSize(std::to_string(size));
        return element;
    }
    // The element just queued is taken from the back of the queue's list.
    std::shared_ptr<FTPQueueElement> queueDownload(const std::shared_ptr<FTPElement>& element) {
        queue->AddElementsToDownload({element}, local.string(), false, false);
        return queue->GetCurrentItemsOnList().back();
    }
    // The local file is written first, then uploaded into the remote "/in" folder unless another
    // folder is given.
    std::shared_ptr<FTPQueueElement> queueUpload(const std::string& name, noxa::ByteView bytes,
                                                 const std::string& remoteFolder = "/in") {
        writeFile(local / name, bytes);
        queue->AddElementsToUpload({FTPElement::CreateFileElement(name, (local / name).string())}, remoteFolder);
        return queue->GetCurrentItemsOnList().back();
    }

    // Where replies go instead of the queue.
    std::function<void(uint32_t, noxa::ByteView)> deliver;
    fs::path remote;
    fs::path local;
    // The simulated agent's file system, which answers the viewer's packets against the remote
    // folder.
    std::unique_ptr<fixtures::RemoteFileSystem> agent;
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<RecordingSession> session = std::make_shared<RecordingSession>();
    std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
    std::shared_ptr<FTPModel> model;
    std::shared_ptr<FTPTransferQueue> queue;
};

}  // namespace transfertest
