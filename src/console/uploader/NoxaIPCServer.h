#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ipc {
class CIpc;
}

namespace console {

// The console's end of the local link to the recordings uploader tool: a
// secure named-pipe link of the IPC library in the server role, queued,
// with 64 KiB buffers. A connection thread waits for the tool to connect
// and agree keys, then reads and drops whatever the tool sends until the
// link leaves the connected state.
//
// A packet is sent only while the link is connected with its keys agreed:
// the link enciphers a packet when it is queued, so one queued before the
// hello would use up key stream the tool expects for the hello.
//
// Threads: `sendPacket`, `sendKeepAlivePacket` and `connected` from any
// thread (the link serialises its directions). The connection thread is
// stopped and joined by the destructor before the link goes.
class NoxaIPCServer {
public:
    // Every packet of the console carries these flags.
    static constexpr uint32_t kFlags = 2;
    static constexpr uint32_t kKeepAliveType = 1;
    static constexpr int kBufferSize = 0x10000;

    // A link under `name`; none when it cannot be set up.
    static std::unique_ptr<NoxaIPCServer> initWithPipe(const std::string& name);
    ~NoxaIPCServer();
    NoxaIPCServer(const NoxaIPCServer&) = delete;
    NoxaIPCServer& operator=(const NoxaIPCServer&) = delete;

    // Starts the connection thread. `onConnected` runs on it once the tool
    // is connected; `onDisconnected` once the link leaves the connected
    // state after that. Neither runs when the server goes first.
    void start(std::function<void()> onConnected = {}, std::function<void()> onDisconnected = {});

    bool connected() const;
    // A packet of `type` with no data; false when not connected or refused.
    bool sendPacket(uint32_t type);
    // "<req>" + 16 random letters and digits + "</req>" as type 1.
    bool sendKeepAlivePacket();
    static std::string keepAliveText();

private:
    explicit NoxaIPCServer(std::unique_ptr<ipc::CIpc> link);
    void connectionThread(std::stop_token stop, std::function<void()> onConnected,
                          std::function<void()> onDisconnected);
    bool send(const std::string& data, uint32_t type);

    std::unique_ptr<ipc::CIpc> link_;
    std::jthread thread_;
};

}  // namespace console
