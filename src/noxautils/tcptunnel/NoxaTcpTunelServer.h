#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/Bytes.h"
#include "noxautils/tcptunnel/TunnelRule.h"

namespace platform {
class NetworkThread;
class TcpListener;
class TcpSocket;
}  // namespace platform

namespace noxa {

class NoxaTCPTunelConnection;

// Port forwarding through the session: listens on the local ports of the
// rules and relays every accepted connection through session packets to the
// agent, which connects to the rule's remote host and port on its side.
// Listeners take connections from this computer only (the loopback
// address), so nobody else on the technician's network reaches the remote
// network through them.
//
// The server knows nothing of the session connection: it sends through the
// callback the connection installs (`setSendBlock`) and is given every
// received tunnel packet (`processRemotePacket`).
//
// Threads: packets arrive on the session's feature queue, new connections
// and socket notices on the network thread, flushes and close reports on
// the main thread. The send callback, the rule list, the listeners and the
// connection table are guarded by one mutex.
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

    // Sockets are made on `network`, which must outlive the server.
    explicit NoxaTcpTunelServer(platform::NetworkThread& network);
    // Closes every listener and connection without a word to the agent.
    ~NoxaTcpTunelServer();
    NoxaTcpTunelServer(const NoxaTcpTunelServer&) = delete;
    NoxaTcpTunelServer& operator=(const NoxaTcpTunelServer&) = delete;

    // The process's server, on the process's network thread; made on first
    // use.
    static NoxaTcpTunelServer& defaultObject();

    // Nothing is sent while no callback is installed.
    void setSendBlock(SendBlock sendBlock);

    // Keeps the rules and asks the agent whether tunnels are allowed; its
    // answer starts listening.
    void startListeningForSettings(Rules rules);
    // Listens for every enabled rule and closes the listeners of rules no
    // longer enabled or present; then tells the observers.
    void startListening();
    // The local port to listen on for a rule, or nothing when there is no
    // usable one. Ports are tried with scratch sockets, so another program
    // may take the answer before it is used; listening for a rule chooses
    // the same way but tries each port with the listener that serves it.
    std::optional<uint16_t> findFreePortForSetting(const TunnelRule& rule);

    // Entry for received packets 256 to 260.
    void processRemotePacket(uint32_t type, ByteView data);

    uint64_t addListenStartObserver(ListenStartObserver observer);
    void removeListenStartObserver(uint64_t id);

private:
    class Events;
    friend class Events;
    struct Listener {
        TunnelRule settings;
        std::shared_ptr<platform::TcpListener> socket;
    };

    void startListenForSetting(TunnelRule& rule);
    void acceptConnection(platform::TcpListener& listener, std::shared_ptr<platform::TcpSocket> socket);
    std::string makeMagicId();

    void onDataAvailable(NoxaTCPTunelConnection& connection, Bytes data);
    void onDisconnect(NoxaTCPTunelConnection& connection);

    void sendPacket(uint32_t type, const std::string& magicId, ByteView payload);
    void sendPacket(uint32_t type, const std::string& message);
    void send(uint32_t type, Bytes payload);
    void sendConnectionClose(const std::string& magicId);

    void handleTCPTunnelOpenMagicId(const std::string& magicId);
    // A close, or an open error: the remote side closed its end (or never
    // opened it), so ours is closed too.
    void handleTCPTunnelRemoteCloseMagicId(const std::string& magicId);
    void handleTCPTunnelQuery(const std::string& message);
    void handleTCPTunneleDataReceived(ByteView frame);

    platform::NetworkThread& network_;
    std::shared_ptr<Events> events_;

    mutable std::mutex mutex_;  // guards the fields below
    SendBlock sendBlock_;
    std::optional<Rules> settings_;
    std::vector<Listener> listeners_;
    std::map<std::string, std::shared_ptr<NoxaTCPTunelConnection>> connectionList_;
    int64_t lastMagicIdMilliseconds_ = 0;
    uint64_t nextObserverId_ = 1;
    std::map<uint64_t, ListenStartObserver> observers_;
};

}  // namespace noxa
