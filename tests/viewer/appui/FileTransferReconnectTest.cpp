// A download running on the session window's file tab when the agent drops
// the connection: the window reconnects by itself, and the transfer goes on
// from where the local file ends, without the technician, until the file is
// whole.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "fixtures/files/RemoteFileSystem.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/files/FTPElement.h"
#include "viewer/files/FTPTransferQueue.h"
#include "viewer/filesui/FTPViewController.h"

namespace {

using namespace viewertest;
using namespace std::chrono_literals;
using fixtures::FakeAgent;
using fixtures::FakeAgentLogin;
using fixtures::FakeGateway;
using viewer::ViewerController;
namespace fs = std::filesystem;

constexpr const char* kLinuxAgent = "<is_linux>true</is_linux>";

constexpr uint32_t kDownloadBlock = 33;
constexpr uint32_t kUploadBlock = 17;

// Answers the file-transfer packets an agent received, from the first not
// yet answered on, with one file system; blocks (downloaded or uploaded)
// only up to `blockLimit`, so that a test can stop a transfer half way.
class FileAnswers {
public:
    FileAnswers(std::shared_ptr<FakeAgent> agent, std::string root, size_t blockLimit)
        : agent_(agent), files_(std::move(root)), blockLimit_(blockLimit) {}

    void answerNew() {
        const auto held = agent_.lock();
        if (!held) return;
        std::lock_guard lock(mutex_);
        const auto all = held->received();
        for (; answered_ < all.size(); ++answered_) {
            const uint32_t type = all[answered_].type;
            const bool fileTransfer = (type >= 4 && type <= 7) || type == 321 || (type >= 16 && type <= 18) ||
                                      (type >= 32 && type <= 34);
            if (!fileTransfer) continue;
            const bool block = type == kDownloadBlock || type == kUploadBlock;
            if (block && blocks_ >= blockLimit_) continue;
            if (block) ++blocks_;
            if (const auto reply = files_.answer(type, all[answered_].data)) held->send(reply->type, reply->body);
        }
    }
    size_t blocks() {
        std::lock_guard lock(mutex_);
        return blocks_;
    }
    std::optional<uint64_t> firstDownloadOffset() {
        std::lock_guard lock(mutex_);
        if (files_.blockRequests().empty()) return std::nullopt;
        return files_.blockRequests().front().offset;
    }
    std::optional<uint64_t> firstUploadOffset() {
        std::lock_guard lock(mutex_);
        if (files_.uploadBlocks().empty()) return std::nullopt;
        return files_.uploadBlocks().front().offset;
    }

    // Answers every packet as it comes, and what came before.
    static std::shared_ptr<FileAnswers> attach(const std::shared_ptr<FakeAgent>& agent, const fs::path& root,
                                               size_t blockLimit) {
        auto answers = std::make_shared<FileAnswers>(agent, root.string(), blockLimit);
        agent->setPacketHandler([answers](const viewer::VuPacket&) { answers->answerNew(); });
        answers->answerNew();
        return answers;
    }

private:
    std::weak_ptr<FakeAgent> agent_;
    std::mutex mutex_;
    fixtures::RemoteFileSystem files_;
    size_t blockLimit_;
    size_t answered_ = 0;
    size_t blocks_ = 0;
};

std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileTransferReconnectTest : public SessionWindowFixture {
protected:
    void SetUp() override {
        base = fs::temp_directory_path() / ("farlink-resume-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "remote");
        fs::create_directories(base / "local");
        // Twelve blocks of the download's 64 KiB and a bit, each byte
        // telling its place.
        content.resize(12 * 65536 + 1234);
        for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 31 + i / 65536) & 0xFF);
        std::ofstream(base / "remote" / "big.bin", std::ios::binary) << content;

        Session session;
        session.login.sessionInfoExtra = kLinuxAgent;
        startSession(session);
        ASSERT_TRUE(showing(window->sessionPage()));
    }
    void TearDown() override {
        if (second) second->setPacketHandler({});
        SessionWindowFixture::TearDown();
        fs::remove_all(base);
    }

    // The agent drops the connection; the same computer answers again
    // behind a second gateway, and the window's countdown reconnects by
    // itself.
    void reconnect() {
        agent->setPacketHandler({});
        agent->close();
        ASSERT_TRUE(showing(window->reconnectPage()));
        // The connection's end leaves the element ready to go on, not
        // running on a connection that is gone.
        auto* tab = window->fileTransfer();
        EXPECT_FALSE(tab->transferQueue()->HasActiveElementOnQueue());
        EXPECT_TRUE(tab->transferQueue()->HasPendingElementsOnQueue());

        second = FakeAgent::listen(*network, *main);
        ASSERT_TRUE(second);
        FakeAgentLogin::Script script;
        script.sessionInfoExtra = kLinuxAgent;
        FakeAgentLogin secondLogin(second, script);
        FakeGateway::Script gatewayScript;
        gatewayScript.openReplies = {"200 CONNECTED SERVER-UID"};
        gatewayScript.agentPort = second->port();
        secondGateway = FakeGateway::listen(*network, gatewayScript);
        ASSERT_TRUE(secondGateway);
        server.setDefaultAnswer(
            {200, {}, lookupAnswer("<servers><server><uid>UID-1</uid><gatewayip>127.0.0.1</gatewayip><gatewaytcpport>" +
                                   std::to_string(secondGateway->port()) + "</gatewaytcpport><serverpasswd>" +
                                   FakeAgentLogin::Script().password + "</serverpasswd></server></servers>")});
        ASSERT_TRUE(showing(window->sessionPage()));
    }

    fs::path base;
    std::string content;
    std::shared_ptr<FakeAgent> second;
    std::shared_ptr<FakeGateway> secondGateway;
};

TEST_F(FileTransferReconnectTest, ADownloadCutByADropResumesAfterTheReconnectAndIsWhole) {
    auto* tab = window->fileTransfer();
    ASSERT_TRUE(tab && tab->initialized());
    // The first agent serves three blocks, then the connection drops.
    const auto firstAnswers = FileAnswers::attach(agent, base / "remote", 3);
    tab->transferQueue()->AddElementsToDownload({viewer::FTPElement::CreateFileElement("big.bin", "/big.bin")},
                                                (base / "local").string(), false, false);
    const fs::path local = base / "local" / "big.bin";
    ASSERT_TRUE(running([&] {
        return firstAnswers->blocks() == 3 && fs::exists(local) && fs::file_size(local) == 3 * 65536u;
    }));
    EXPECT_TRUE(tab->transferQueue()->HasActiveElementOnQueue());

    reconnect();
    if (HasFatalFailure()) return;
    const auto secondAnswers = FileAnswers::attach(second, base / "remote", SIZE_MAX);

    // Nobody touches the queue: the download finishes by itself, the file
    // whole, and the agent was asked only for the part that was missing.
    ASSERT_TRUE(running([&] {
        return tab->transferQueue()->GetCurrentItemsOnList().empty() && fs::exists(local) &&
               fs::file_size(local) == content.size();
    }));
    EXPECT_EQ(contentsOf(local), content);
    EXPECT_EQ(secondAnswers->firstDownloadOffset(), std::optional<uint64_t>(3 * 65536u));
    EXPECT_EQ(controller->sessionStatus(), ViewerController::kStatusConnected);
}

TEST_F(FileTransferReconnectTest, AnUploadCutByADropResumesAfterTheReconnectAndIsWhole) {
    auto* tab = window->fileTransfer();
    ASSERT_TRUE(tab && tab->initialized());
    const fs::path local = base / "local" / "up.bin";
    std::ofstream(local, std::ios::binary) << content;
    const auto firstAnswers = FileAnswers::attach(agent, base / "remote", 3);
    tab->transferQueue()->AddElementsToUpload({viewer::FTPElement::CreateFileElement("up.bin", local.string())}, "/");
    const fs::path arrived = base / "remote" / "up.bin";
    ASSERT_TRUE(running([&] {
        return firstAnswers->blocks() == 3 && fs::exists(arrived) && fs::file_size(arrived) == 3 * 65536u;
    }));

    reconnect();
    if (HasFatalFailure()) return;
    const auto secondAnswers = FileAnswers::attach(second, base / "remote", SIZE_MAX);
    ASSERT_TRUE(running([&] {
        return tab->transferQueue()->GetCurrentItemsOnList().empty() && fs::exists(arrived) &&
               fs::file_size(arrived) == content.size();
    }));
    EXPECT_EQ(contentsOf(arrived), content);
    EXPECT_EQ(secondAnswers->firstUploadOffset(), std::optional<uint64_t>(3 * 65536u));
}

}  // namespace
