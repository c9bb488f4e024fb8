// The link as the applications run it, against the stand-in helper program:
// a queued server endpoint made the applications' way, the helper started
// with the video-call helper's command line, keys agreed, and thousands of
// packets up to 1 MiB crossing both ways intact and in order.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "IpcHelperPattern.h"
#include "IpcTestSupport.h"
#include "noxautils/ByteOrder.h"

// The environment handed unchanged to the spawned helper by posix_spawn.
extern char** environ;

namespace {

using ipc::CIpc;
using ipctest::WaitUntil;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The helper process, ended and reaped when the test is done with it.
class HelperProcess {
public:
    // Makes a scratch folder named after the link, writes the script there as the helper's config
    // file, and spawns the helper with the same command line the applications give it. If the
    // spawn fails, pid_ stays -1 and Started() reports false. `arguments` must outlive `argv`,
    // whose pointers point into its strings.
    HelperProcess(const std::string& name, const std::string& script) {
        folder_ = fs::temp_directory_path() / ("ipchelper-" + name);
        fs::create_directories(folder_);
        const std::string config = (folder_ / "script.txt").string();
        std::ofstream(config) << script;
        std::vector<std::string> arguments = {IPC_HELPER_PROGRAM, "-a", name, "--logpath", folder_.string(),
                                              "--loglevel", "3", "--language", "en", "--config", config};
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        // posix_spawn does not search PATH, so IPC_HELPER_PROGRAM has to be a usable path as it
        // stands.
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    // Kills the helper only if Exit has not already reaped it; waitpid then reaps it so no zombie
    // is left. The folder is removed through the error_code overload, which does not throw from
    // the destructor.
    ~HelperProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    bool Started() const { return pid_ > 0; }
    // The exit code, once the program has ended within `limit`.
    std::optional<int> Exit(std::chrono::milliseconds limit = 20s) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs, so it is polled; it returns
        // pid_ once the child has ended and has been reaped.
        const bool ended = WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
        if (!ended) return std::nullopt;
        exited_ = true;
        // A helper ended by a signal yields nullopt, yet it counts as reaped, so the destructor
        // will not kill it again.
        return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    // Reads a whole log file the helper wrote into the folder; a missing file gives an empty
    // string.
    std::string Log(const char* file) const {
        std::ifstream in(folder_ / file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    // Scratch folder holding the script and the helper's logs; it is removed in the destructor.
    fs::path folder_;
    // -1 until the spawn succeeds.
    pid_t pid_ = -1;
    // Set once waitpid has reaped the child, so the destructor neither kills nor waits again.
    bool exited_ = false;
};

// Made as the applications make it.
std::unique_ptr<CIpc> ApplicationEndpoint(const std::string& name) {
    // Type 1 makes a pipe endpoint. The false passed to Init makes this end the server, as the
    // applications' end is. A failure in either step returns null.
    auto endpoint = ipc::CreateIpc(1, 65536, true);
    if (!endpoint || !endpoint->Init(name, CIpc::kQueued, false)) return nullptr;
    return endpoint;
}

// The script has the helper send type 4097 with flags 1, wait for a type 4100 packet, then exit
// with code 7.
TEST(IpcHelper, AgreesKeysAndFollowsItsScript) {
    const std::string name = ipctest::UniqueLinkName();
    auto endpoint = ApplicationEndpoint(name);
    ASSERT_TRUE(endpoint);
    HelperProcess helper(name, "send 4097 1 helper ready\nwait 4100\nexit 7\n");
    ASSERT_TRUE(helper.Started());
    ASSERT_TRUE(WaitUntil([&] { return endpoint->GetState() == CIpc::kConnected; }, 20s));

    std::vector<uint8_t> data;
    uint32_t type = 0, flags = 0;
    // In queued mode, Receive succeeding with type 0 means nothing came yet, so the check polls
    // until a real packet arrives.
    ASSERT_TRUE(WaitUntil([&] { return endpoint->Receive(data, type, flags) && type != 0; }, 20s));
    EXPECT_EQ(type, 4097u);
    EXPECT_EQ(flags, 1u);
    EXPECT_EQ(std::string(data.begin(), data.end()), "helper ready");
    ASSERT_TRUE(endpoint->Send(noxa::bytesOf("<stop/>"), 4100, 0));
    EXPECT_EQ(helper.Exit(), 7);
    // received.txt holds one line per packet as type, flags, byte count and text: "<stop/>" is 7
    // bytes.
    EXPECT_EQ(helper.Log("received.txt"), "4100 0 7 <stop/>\n");
    // arguments.txt lists one argument per line, so this checks that "-a", the link name and
    // "--logpath" arrived adjacent and in order.
    EXPECT_NE(helper.Log("arguments.txt").find("-a\n" + name + "\n--logpath\n"), std::string::npos);
    // The helper's end went with it.
    EXPECT_TRUE(WaitUntil([&] { return endpoint->GetState() == CIpc::kStopped; }));
}

TEST(IpcHelper, APacketSentBeforeTheHelperCameReachesItAfterTheHello) {
    const std::string name = ipctest::UniqueLinkName();
    auto endpoint = ApplicationEndpoint(name);
    ASSERT_TRUE(endpoint);
    // The helper does not exist yet; the queued endpoint still accepts the packet and holds it.
    ASSERT_TRUE(endpoint->Send(noxa::bytesOf("sent early"), 4096, 0));
    // The helper first waits for the early type 4096 packet, so its reply of type 4101 proves the
    // queued packet got through.
    HelperProcess helper(name, "wait 4096\nsend 4101 0 read it\nwait 4100\n");
    ASSERT_TRUE(helper.Started());
    std::vector<uint8_t> data;
    uint32_t type = 0, flags = 0;
    ASSERT_TRUE(WaitUntil([&] { return endpoint->Receive(data, type, flags) && type != 0; }, 20s));
    EXPECT_EQ(type, 4101u);
    ASSERT_TRUE(endpoint->Send(noxa::bytesOf("done"), 4100, 0));
    EXPECT_EQ(helper.Exit(), 0);
    // 10 and 4 are the byte counts of "sent early" and "done", in the order they were sent.
    EXPECT_EQ(helper.Log("received.txt"), "4096 0 10 sent early\n4100 0 4 done\n");
}

// 4 threads times 600 packets gives 2400 packets that the helper echoes, plus its own burst of
// 1500, so 3900 packets are expected here.
TEST(IpcHelper, ThousandsOfPacketsCrossBothWaysIntactAndInOrder) {
    constexpr uint32_t kThreads = 4;
    constexpr uint32_t kPerThread = 600;
    constexpr uint32_t kBurst = 1500;
    constexpr uint32_t kMaxSize = 1 << 20;
    constexpr uint32_t kBurstType = 4200;
    const std::string name = ipctest::UniqueLinkName();
    auto endpoint = ApplicationEndpoint(name);
    ASSERT_TRUE(endpoint);
    // The helper sends a burst of its own while it echoes ours, and stays
    // until told that everything came (what its queue still holds when it
    // leaves would be lost).
    HelperProcess helper(name, "burst 4200 1500 1048576\necho " + std::to_string(kThreads * kPerThread) +
                                   "\nwait 4999\n");
    ASSERT_TRUE(helper.Started());
    ASSERT_TRUE(WaitUntil([&] { return endpoint->GetState() == CIpc::kConnected; }, 20s));

    std::vector<std::thread> senders;
    for (uint32_t t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (uint32_t i = 0; i < kPerThread; ++i) {
                // Each thread uses its own type (4300 + t) and the packet index as flags.
                // PatternPacket derives the contents from type, index and size cap, so the reader
                // can rebuild the expected bytes. A thread stops at its first refused Send.
                if (!endpoint->Send(ipcfixture::PatternPacket(4300 + t, i, kMaxSize), 4300 + t, i)) return;
            }
        });
    }

    // Order is checked within each type only; packets of different types may interleave freely.
    std::map<uint32_t, uint32_t> next;  // per type, the index expected next
    uint32_t received = 0, wrong = 0;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (received < kThreads * kPerThread + kBurst && std::chrono::steady_clock::now() < deadline) {
        std::vector<uint8_t> data;
        uint32_t type = 0, flags = 0;
        // Receive fails only once the link has stopped, and then nothing more can come.
        if (!endpoint->Receive(data, type, flags)) break;
        if (type == 0) continue;
        const uint32_t index = next[type]++;
        // Echoed and burst packets alike must carry their index as flags and match the pattern for
        // that type and index.
        if (flags != index || data != ipcfixture::PatternPacket(type, index, kMaxSize)) ++wrong;
        ++received;
    }
    // Joined before the final packet is sent; a thread whose Send was refused has already
    // returned, so the join cannot hang.
    for (auto& sender : senders) sender.join();
    // Type 4999 is what the script's last line waits for, letting the helper exit with 0.
    EXPECT_TRUE(endpoint->Send(noxa::bytesOf("done"), 4999, 0));
    EXPECT_EQ(received, kThreads * kPerThread + kBurst);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(next[kBurstType], kBurst);
    // Every sender's type must have come back exactly kPerThread times.
    for (uint32_t t = 0; t < kThreads; ++t) EXPECT_EQ(next[4300 + t], kPerThread);
    EXPECT_EQ(helper.Exit(), 0);
}

}  // namespace
