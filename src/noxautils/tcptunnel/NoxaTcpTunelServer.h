#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/Bytes.h"
#include "noxautils/tcptunnel/TunnelRule.h"

namespace noxa {

// Port forwarding through the session: listens on the local ports of the
// rules and relays every accepted connection through session packets to the
// agent, which connects to the rule's remote host and port on its side.
//
// The server knows nothing of the session connection: it sends through the
// callback the connection installs (`setSendBlock`) and is given every
// received tunnel packet (`processRemotePacket`).
//
// Thread safety: every member may be called from any thread; the send
// callback, the rule list, the listeners and the connection table are
// guarded by one mutex.
class NoxaTcpTunelServer {
public:
    using Rules = std::vector<std::shared_ptr<TunnelRule>>;
    // Sends one session packet (type and payload).
    using SendBlock = std::function<void(uint32_t type, Bytes payload)>;
    using ListenStartObserver = std::function<void(const Rules&)>;

    // The session packets of the tunnel protocol.
    static constexpr uint32_t kPacketOpen = 256;
    static constexpr uint32_t kPacketOpenError = 257;
    static constexpr uint32_t kPacketData = 258;
    static constexpr uint32_t kPacketClose = 259;
    static constexpr uint32_t kPacketQuery = 260;

    // Posted to the observers each time listening was (re)started.
    static constexpr std::string_view kListenStartNotification = "NoxaTcpTunelServerListenStartNotification";

    NoxaTcpTunelServer();
    ~NoxaTcpTunelServer();
    NoxaTcpTunelServer(const NoxaTcpTunelServer&) = delete;
    NoxaTcpTunelServer& operator=(const NoxaTcpTunelServer&) = delete;

    // The process's server, made on first use.
    static NoxaTcpTunelServer& defaultObject();

    // Nothing is sent while no callback is installed.
    void setSendBlock(SendBlock sendBlock);

    // Keeps the rules and asks the agent whether tunnels are allowed; its
    // answer starts listening.
    void startListeningForSettings(Rules rules);
    // Listens for every enabled rule and closes the listeners of rules no
    // longer enabled or present; then tells the observers.
    void startListening();

    // Entry for received packets 256 to 260.
    void processRemotePacket(uint32_t type, ByteView data);

    uint64_t addListenStartObserver(ListenStartObserver observer);
    void removeListenStartObserver(uint64_t id);

private:
    void sendPacket(uint32_t type, const std::string& message);
    void sendPacket(uint32_t type, Bytes payload);
    void handleTCPTunnelOpenMagicId(const std::string& magicId);
    void handleTCPTunnelQuery(const std::string& message);

    mutable std::mutex mutex_;
    SendBlock sendBlock_;
    std::optional<Rules> settings_;
    uint64_t nextObserverId_ = 1;
    std::map<uint64_t, ListenStartObserver> observers_;
};

}  // namespace noxa
