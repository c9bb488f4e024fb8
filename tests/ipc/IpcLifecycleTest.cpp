// Starting, using and stopping endpoints over real pipes: both start
// orders meet, stops never wait on the peer, pipes never outlive the link,
// and pipes this user does not own alone are refused.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "IpcTestSupport.h"
#include "ipc/CLogger.h"
#include "ipc/CPipes.h"
#include "ipc/CSockets.h"

namespace {

using ipc::CIpc;
using ipctest::LogCapture;
using ipctest::RawPeer;
using ipctest::WaitUntil;
using namespace std::chrono_literals;

// lstat rather than stat, so a symbolic link counts as present whatever it points to.
bool Exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

bool Connected(CIpc& endpoint) { return endpoint.GetState() == CIpc::kConnected; }

// The next packet that is not "nothing came".
bool ReceivePacket(CIpc& endpoint, std::vector<uint8_t>& data, uint32_t& type, uint32_t& flags) {
    // Polls until Receive fails or yields a real packet; the result is true only in the second
    // case.
    return WaitUntil([&] { return endpoint.Receive(data, type, flags) && type != 0; });
}

// reset runs the endpoint's destructor, and this returns how long it took.
std::chrono::milliseconds TimeToDestroy(std::unique_ptr<CIpc>& endpoint) {
    const auto start = std::chrono::steady_clock::now();
    endpoint.reset();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST(IpcLifecycle, UnknownTypeMakesNoEndpoint) {
    LogCapture log;
    // Type 2 is neither a socket (0) nor a pipe (1) endpoint, so no object is made and exactly one
    // error is logged.
    EXPECT_EQ(ipc::CreateIpc(2, 65536, true), nullptr);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, ipc::kError);
    EXPECT_EQ(entries[0].function, "CreateIpc");
    EXPECT_EQ(entries[0].text, "Unknown communication type.");
}

TEST(IpcLifecycle, SendAndReceiveNeedARunningLink) {
    auto endpoint = ipc::CreateIpc(1, 65536, true);
    std::vector<uint8_t> data;
    uint32_t type = 9, flags = 0;
    EXPECT_EQ(endpoint->GetState(), CIpc::kStopped);
    EXPECT_FALSE(endpoint->Send(noxa::bytesOf("early"), 4100, 0));
    EXPECT_FALSE(endpoint->Receive(data, type, flags));

    // Running but alone: a queued receive reports "nothing came".
    const std::string name = ipctest::UniqueLinkName();
    ASSERT_TRUE(endpoint->Init(name, CIpc::kQueued, false));
    EXPECT_EQ(endpoint->GetState(), CIpc::kConnecting);
    flags = 77;
    // With nothing received, type becomes 0, data is emptied and flags keep the caller's 77.
    ASSERT_TRUE(endpoint->Receive(data, type, flags));
    EXPECT_EQ(type, 0u);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(flags, 77u);

    // Packets the peer would take for a dead link, or could not take, are
    // refused before anything is queued.
    EXPECT_FALSE(endpoint->Send({}, 0, 0));
    // The boundary is one byte: a payload of kMaxPacketSize - 15 is refused and kMaxPacketSize -
    // 16 is queued.
    EXPECT_FALSE(endpoint->Send(std::vector<uint8_t>(ipc::kMaxPacketSize - 15), 4100, 0));
    EXPECT_TRUE(endpoint->Send(std::vector<uint8_t>(ipc::kMaxPacketSize - 16), 4100, 0));
}

TEST(IpcLifecycle, BothStartOrdersMeetAndCarryPacketsBothWays) {
    // Runs once with the server's Init first and once with the client's; both orders must connect.
    for (const bool serverFirst : {true, false}) {
        const std::string name = ipctest::UniqueLinkName();
        auto server = ipc::CreateIpc(1, 65536, true);
        auto client = ipc::CreateIpc(1, 65536, true);
        if (serverFirst) {
            ASSERT_TRUE(server->Init(name, CIpc::kQueued, false));
            ASSERT_TRUE(client->Init(name, CIpc::kQueued, true));
        } else {
            ASSERT_TRUE(client->Init(name, CIpc::kQueued, true));
            ASSERT_TRUE(server->Init(name, CIpc::kQueued, false));
        }
        ASSERT_TRUE(WaitUntil([&] { return Connected(*server) && Connected(*client); })) << serverFirst;

        std::vector<uint8_t> data;
        uint32_t type = 0, flags = 0;
        ASSERT_TRUE(server->Send(noxa::bytesOf("to helper"), 4096, 5));
        ASSERT_TRUE(ReceivePacket(*client, data, type, flags));
        EXPECT_EQ(std::string(data.begin(), data.end()), "to helper");
        EXPECT_EQ(type, 4096u);
        EXPECT_EQ(flags, 5u);
        ASSERT_TRUE(client->Send(noxa::bytesOf("to app"), 4097, 6));
        ASSERT_TRUE(ReceivePacket(*server, data, type, flags));
        EXPECT_EQ(std::string(data.begin(), data.end()), "to app");

        // The peer quits: the other end stops, and both pipes are gone.
        client.reset();
        EXPECT_TRUE(WaitUntil([&] { return server->GetState() == CIpc::kStopped; }));
        EXPECT_FALSE(server->Send(noxa::bytesOf("late"), 4096, 0));
        // The server writes pipe 2 and reads pipe 1; neither may outlive the link.
        EXPECT_FALSE(Exists(ipc::CPipes::PipePath(name, '1')));
        EXPECT_FALSE(Exists(ipc::CPipes::PipePath(name, '2')));
    }
}

TEST(IpcLifecycle, PacketsQueuedBeforeTheHelloArriveWholeAndInOrderAfterIt) {
    struct Early {
        uint32_t type, flags;
        std::vector<uint8_t> data;
    };
    const std::vector<Early> early = {{4096, 3, noxa::Bytes{'e', 'a', 'r', 'l', 'y'}},
                                      {4097, 0, std::vector<uint8_t>(100000, 0xa5)},
                                      {4112, 9, noxa::Bytes{0x00, 0xff, 0x10}}};
    // Runs once with early packets from the server and once from the client, the receiver taking
    // the other role.
    for (const bool serverSendsEarly : {true, false}) {
        SCOPED_TRACE(serverSendsEarly ? "server sends early" : "client sends early");
        const std::string name = ipctest::UniqueLinkName();
        auto sender = ipc::CreateIpc(1, 65536, true);
        auto receiver = ipc::CreateIpc(1, 65536, true);
        // The sender's peer is not there yet: everything it is given waits.
        ASSERT_TRUE(sender->Init(name, CIpc::kQueued, !serverSendsEarly));
        for (const auto& packet : early) ASSERT_TRUE(sender->Send(packet.data, packet.type, packet.flags));
        // Still connecting after all three sends, so the packets can only have been queued.
        ASSERT_EQ(sender->GetState(), CIpc::kConnecting);
        ASSERT_TRUE(receiver->Init(name, CIpc::kQueued, serverSendsEarly));
        ASSERT_TRUE(WaitUntil([&] { return Connected(*sender) && Connected(*receiver); }));
        // Sent after connecting, it must arrive after all three early packets.
        ASSERT_TRUE(sender->Send(noxa::bytesOf("after"), 4098, 1));

        std::vector<uint8_t> data;
        uint32_t type = 0, flags = 0;
        for (const auto& packet : early) {
            ASSERT_TRUE(ReceivePacket(*receiver, data, type, flags));
            EXPECT_EQ(type, packet.type);
            EXPECT_EQ(flags, packet.flags);
            EXPECT_EQ(data, packet.data);
        }
        ASSERT_TRUE(ReceivePacket(*receiver, data, type, flags));
        EXPECT_EQ(type, 4098u);
        EXPECT_EQ(std::string(data.begin(), data.end()), "after");
        EXPECT_TRUE(Connected(*sender) && Connected(*receiver));
    }
}

TEST(IpcLifecycle, DirectModeNeitherSendsNorReadsUntilTheHelloIsDone) {
    LogCapture log;
    const std::string name = ipctest::UniqueLinkName();
    // Direct-mode endpoints here are made with 0 as the second argument, where queued ones use
    // 65536.
    auto server = ipc::CreateIpc(1, 0, true);
    auto client = ipc::CreateIpc(1, 0, true);
    ASSERT_TRUE(server->Init(name, CIpc::kDirect, false));
    // In direct mode a send before the hello is refused and logged, not queued.
    EXPECT_FALSE(server->Send(noxa::bytesOf("too early"), 4096, 0));
    EXPECT_TRUE(log.Contains("The link is not connected yet; nothing sent."));
    EXPECT_EQ(server->GetState(), CIpc::kConnecting);

    // The refusal cost the link nothing, and a caller that reads early takes
    // nothing from the hello: it is still the first frame each way.
    ASSERT_TRUE(client->Init(name, CIpc::kDirect, true));
    std::atomic<bool> reading{true};
    // Reads on the client while the hello is still running; each call that succeeds must report
    // type 0. A failed Receive ends the thread, and `reading` lets the main thread end it if the
    // link never connects.
    std::thread earlyReader([&] {
        std::vector<uint8_t> data;
        uint32_t type = 0, flags = 0;
        while (reading && !Connected(*client)) {
            if (!client->Receive(data, type, flags)) return;
            EXPECT_EQ(type, 0u);
        }
    });
    const bool connected = WaitUntil([&] { return Connected(*server) && Connected(*client); });
    reading = false;
    earlyReader.join();
    ASSERT_TRUE(connected);
    // Sent from its own thread while this thread receives, because in direct mode the packet moves
    // on the callers' threads.
    std::thread sender([&] { EXPECT_TRUE(server->Send(noxa::bytesOf("in time"), 4096, 0)); });
    std::vector<uint8_t> data;
    uint32_t type = 0, flags = 0;
    ASSERT_TRUE(ReceivePacket(*client, data, type, flags));
    sender.join();
    EXPECT_EQ(std::string(data.begin(), data.end()), "in time");
}

TEST(IpcLifecycle, DirectModeCarriesPacketsOnTheCallersThreads) {
    const std::string name = ipctest::UniqueLinkName();
    auto server = ipc::CreateIpc(1, 0, true);
    auto client = ipc::CreateIpc(1, 0, true);
    ASSERT_TRUE(server->Init(name, CIpc::kDirect, false));
    ASSERT_TRUE(client->Init(name, CIpc::kDirect, true));
    ASSERT_TRUE(WaitUntil([&] { return Connected(*server) && Connected(*client); }));
    std::thread sender([&] { EXPECT_TRUE(client->Send(noxa::bytesOf("direct"), 4098, 1)); });
    std::vector<uint8_t> data;
    uint32_t type = 0, flags = 0;
    ASSERT_TRUE(ReceivePacket(*server, data, type, flags));
    sender.join();
    EXPECT_EQ(std::string(data.begin(), data.end()), "direct");
}

TEST(IpcLifecycle, ASecondInitStartsAfresh) {
    const std::string first = ipctest::UniqueLinkName(), second = ipctest::UniqueLinkName();
    auto server = ipc::CreateIpc(1, 65536, true);
    auto client = ipc::CreateIpc(1, 65536, true);
    ASSERT_TRUE(server->Init(first, CIpc::kQueued, false));
    ASSERT_TRUE(client->Init(first, CIpc::kQueued, true));
    ASSERT_TRUE(WaitUntil([&] { return Connected(*server) && Connected(*client); }));
    ASSERT_TRUE(server->Send(noxa::bytesOf("one"), 4096, 0));
    std::vector<uint8_t> data;
    uint32_t type = 0, flags = 0;
    ASSERT_TRUE(ReceivePacket(*client, data, type, flags));

    // Restarting both under a new name: counters, keys and queues begin
    // again, so the first packet of the new run reads as it was sent.
    const auto start = std::chrono::steady_clock::now();
    // Re-initialising a connected endpoint must finish within 1s and must not wait on the old
    // peer.
    ASSERT_TRUE(server->Init(second, CIpc::kQueued, false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    ASSERT_TRUE(client->Init(second, CIpc::kQueued, true));
    ASSERT_TRUE(WaitUntil([&] { return Connected(*server) && Connected(*client); }));
    ASSERT_TRUE(server->Send(noxa::bytesOf("two"), 4096, 0));
    ASSERT_TRUE(ReceivePacket(*client, data, type, flags));
    EXPECT_EQ(std::string(data.begin(), data.end()), "two");
    // The old run's server write pipe is removed by the restart.
    EXPECT_FALSE(Exists(ipc::CPipes::PipePath(first, '2')));
}

TEST(IpcLifecycle, DestructionNeverWaitsAndLeavesNoPipe) {
    // Five settings times two roles makes ten runs, each timed on destruction and checked for
    // left-over pipes.
    enum class Setting { NeverStarted, PeerNeverCame, PeerSilentAfterOpening, Connected, PeerGone };
    for (const auto setting : {Setting::NeverStarted, Setting::PeerNeverCame, Setting::PeerSilentAfterOpening,
                               Setting::Connected, Setting::PeerGone}) {
        for (const bool endpointIsServer : {true, false}) {
            SCOPED_TRACE(testing::Message() << "setting " << int(setting) << " server " << endpointIsServer);
            const std::string name = ipctest::UniqueLinkName();
            auto endpoint = ipc::CreateIpc(1, 65536, true);
            std::unique_ptr<RawPeer> raw;
            std::unique_ptr<CIpc> peer;
            if (setting != Setting::NeverStarted) {
                ASSERT_TRUE(endpoint->Init(name, CIpc::kQueued, !endpointIsServer));
            }
            if (setting == Setting::PeerSilentAfterOpening) {
                // A raw peer that opens the pipes and exchanges the sync byte, but never says
                // hello.
                raw = std::make_unique<RawPeer>(name, !endpointIsServer);
                ASSERT_TRUE(raw->Open());
            }
            if (setting == Setting::Connected || setting == Setting::PeerGone) {
                peer = ipc::CreateIpc(1, 65536, true);
                ASSERT_TRUE(peer->Init(name, CIpc::kQueued, endpointIsServer));
                ASSERT_TRUE(WaitUntil([&] { return Connected(*endpoint) && Connected(*peer); }));
                // A 100000-byte packet is queued just before destruction, so the destructor may
                // meet unsent data.
                ASSERT_TRUE(endpoint->Send(std::vector<uint8_t>(100000, 1), 4096, 0));
            }
            if (setting == Setting::PeerGone) {
                peer.reset();
                ASSERT_TRUE(WaitUntil([&] { return endpoint->GetState() == CIpc::kStopped; }));
            }
            EXPECT_LT(TimeToDestroy(endpoint), 1000ms);
            EXPECT_FALSE(Exists(ipc::CPipes::PipePath(name, '1')));
            EXPECT_FALSE(Exists(ipc::CPipes::PipePath(name, '2')));
        }
    }
}

TEST(IpcLifecycle, PipesOthersCouldOpenOrThatLeadElsewhereAreRefused) {
    struct Case {
        const char* name;
        // Case.digit picks the pipe to plant before the endpoint starts.
        char digit;  // the server writes pipe 2 and reads pipe 1
        bool link;   // a symbolic link instead of an open FIFO
    };
    const Case cases[] = {{"open write pipe", '2', false},
                          {"open read pipe", '1', false},
                          {"linked write pipe", '2', true},
                          {"linked read pipe", '1', true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = ipctest::UniqueLinkName();
        const std::string path = ipc::CPipes::PipePath(name, c.digit);
        const std::string target = path + "target";
        if (c.link) {
            ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        } else {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            // chmod sets 0666 exactly, since the mode given to mkfifo is reduced by the umask.
            ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        }
        auto endpoint = ipc::CreateIpc(1, 65536, true);
        const bool started = endpoint->Init(name, CIpc::kQueued, false);
        // A bad write pipe makes Init fail at once. A bad read pipe is only met after Init
        // returns, so the endpoint stops later instead.
        if (c.digit == '2') {
            EXPECT_FALSE(started);
        } else {
            EXPECT_TRUE(WaitUntil([&] { return endpoint->GetState() == CIpc::kStopped; }));
        }
        endpoint.reset();
        // What was not the link's own is left where it was.
        EXPECT_TRUE(Exists(path));
        // The planted pipe and link target are removed here, since the endpoint left them.
        unlink(path.c_str());
        unlink(target.c_str());
    }
}

TEST(IpcLifecycle, ALeftOverPipeOfOurOwnIsUsedAgain) {
    const std::string name = ipctest::UniqueLinkName();
    // A FIFO made ahead of time with mode 0600, owned by this user alone.
    ASSERT_EQ(mkfifo(ipc::CPipes::PipePath(name, '2').c_str(), 0600), 0);
    auto server = ipc::CreateIpc(1, 65536, true);
    auto client = ipc::CreateIpc(1, 65536, true);
    ASSERT_TRUE(server->Init(name, CIpc::kQueued, false));
    ASSERT_TRUE(client->Init(name, CIpc::kQueued, true));
    EXPECT_TRUE(WaitUntil([&] { return Connected(*server) && Connected(*client); }));
}

TEST(IpcAddress, NamesParseIntoTheirForms) {
    struct Case {
        const char* name;
        int kind;
        const char* address;
        const char* port;
    };
    const Case cases[] = {
        {":5000", ipc::kPortOnly, "", "5000"},
        {"127.0.0.1:5000", ipc::kAddressAndPort, "127.0.0.1", "5000"},
        {"127.0.0.1:", ipc::kLocalPath, "127.0.0.1", ""},
        {"1.2.3:80", ipc::kLocalPath, "", ""},
        {"/tmp/link", ipc::kLocalPath, "", ""},
        {"127.0.0.1", ipc::kLocalPath, "", ""},
    };
    for (const auto& c : cases) {
        std::string address, port;
        EXPECT_EQ(ipc::ParseIpcAddress(c.name, address, port), c.kind) << c.name;
        if (c.kind != ipc::kLocalPath) {
            EXPECT_EQ(address, c.address) << c.name;
            EXPECT_EQ(port, c.port) << c.name;
        }
    }
}

TEST(IpcSockets, LocalAndLoopbackSocketsCarryPackets) {
    const std::string path = "/tmp/" + ipctest::UniqueLinkName() + "sock";
    // Socket endpoints (type 0) run twice: once over a local path under /tmp and once over
    // loopback, with ":0" replaced by a real port.
    for (const std::string& name : {path, std::string(":0")}) {
        SCOPED_TRACE(name);
        auto server = ipc::CreateIpc(0, 65536, true);
        std::string linkName = name;
        if (name == ":0") {
            // A free loopback port, found by binding one and letting it go.
            const int probe = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in any{};
            any.sin_family = AF_INET;
            any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof any;
            ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
            getsockname(probe, reinterpret_cast<sockaddr*>(&any), &size);
            linkName = ":" + std::to_string(ntohs(any.sin_port));
            close(probe);
        }
        ASSERT_TRUE(server->Init(linkName, CIpc::kQueued, false));
        auto client = ipc::CreateIpc(0, 65536, true);
        ASSERT_TRUE(client->Init(linkName, CIpc::kQueued, true));
        ASSERT_TRUE(WaitUntil([&] { return Connected(*server) && Connected(*client); }));
        ASSERT_TRUE(client->Send(noxa::bytesOf("over a socket"), 4096, 0));
        std::vector<uint8_t> data;
        uint32_t type = 0, flags = 0;
        ASSERT_TRUE(ReceivePacket(*server, data, type, flags));
        EXPECT_EQ(std::string(data.begin(), data.end()), "over a socket");
        client.reset();
        EXPECT_TRUE(WaitUntil([&] { return server->GetState() == CIpc::kStopped; }));
        EXPECT_LT(TimeToDestroy(server), 1000ms);
        // For the path run the socket file must be gone; the port run never makes that path.
        EXPECT_FALSE(Exists(path));
    }
}

}  // namespace
