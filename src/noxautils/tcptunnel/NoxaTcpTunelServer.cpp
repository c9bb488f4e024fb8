/*
 * Turns tunnel rules into loopback listeners and relays their connections over session packets.
 * The expected order is setSendBlock, then startListeningForSettings, which sends a query. A
 * "true" answer runs startListening, which opens one listener per enabled rule. Each accepted
 * socket becomes a NoxaTCPTunelConnection, stored in connectionList_ under a fresh magic id and
 * announced with an open packet. After that, data and close packets flow both ways: data is framed
 * by NoxaTunnelDataCoder and keyed by magic id. Locks are taken only around table access, while
 * sockets, observers and the send callback are called with the mutex released.
 */
#include "noxautils/tcptunnel/NoxaTcpTunelServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>

#include <fmt/format.h>

#include "noxautils/log/Log.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "noxautils/tcptunnel/NoxaTCPTunelConnection.h"
#include "noxautils/tcptunnel/NoxaTunnelDataCoder.h"
#include "noxautils/tcptunnel/TunnelPortChoice.h"
#include "platform/Clock.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/TcpListener.h"

namespace noxa {

namespace {

constexpr std::string_view kQueryName = "is_tcp_tunnel_allowed";
constexpr const char* kLoopbackAddress = "127.0.0.1";

std::string_view asText(ByteView data) { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

// The value of the first "<name>...</name>" of a packet text (lower-cased
// on request); empty when there is none.
std::string elementValue(ByteView data, std::string_view name, bool lowerCase = false) {
    std::string value;
    VuSimpleXML::FindVariableString(asText(data), name, value, "", lowerCase);
    return value;
}

// "yyyyMMddHHmmssSSS" in GMT.
std::string formatMagicIdTime(int64_t milliseconds) {
    // gmtime_r is the POSIX reentrant form, so threads making ids at once do not share a static
    // result.
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // The last field is the millisecond remainder; 1,500 ms gives "500".
    return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}{:03}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec, milliseconds % 1000);
}

}  // namespace

// The server's side of the socket and connection notices. Sockets hold it
// weakly, so notices stop once the server drops it.
class NoxaTcpTunelServer::Events final : public platform::TcpListenerDelegate,
                                         public NoxaTCPTunelConnectionDelegate {
public:
    // It holds a plain reference, so the server must reset events_ before it goes away, as the
    // destructor does.
    explicit Events(NoxaTcpTunelServer& server) : server_(server) {}

    void listenerDidAccept(platform::TcpListener& listener, std::shared_ptr<platform::TcpSocket> socket) override {
        server_.acceptConnection(listener, std::move(socket));
    }
    void onDataAvailable(NoxaTCPTunelConnection& connection, Bytes data) override {
        server_.onDataAvailable(connection, std::move(data));
    }
    void onDisconnect(NoxaTCPTunelConnection& connection) override { server_.onDisconnect(connection); }

private:
    NoxaTcpTunelServer& server_;
};

NoxaTcpTunelServer::NoxaTcpTunelServer(platform::NetworkThread& network)
    : network_(network), events_(std::make_shared<Events>(*this)) {}

NoxaTcpTunelServer::~NoxaTcpTunelServer() {
    std::vector<Listener> listeners;
    std::map<std::string, std::shared_ptr<NoxaTCPTunelConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        // Both tables are moved out under the lock, and closing happens outside it, so notices
        // that need the mutex cannot deadlock.
        listeners.swap(listeners_);
        connections.swap(connectionList_);
    }
    // Dropping events_ first stops new accept and connection notices from reaching a dying server.
    events_.reset();
    for (auto& listener : listeners) listener.socket->close();
    // abandon reports nothing, so no close packets are sent from here.
    for (auto& [id, connection] : connections) connection->abandon();
    // Lets a notice that is running on the network thread finish with us.
    network_.sync([] {});
}

NoxaTcpTunelServer& NoxaTcpTunelServer::defaultObject() {
    // network is made before server, so it is destroyed after it, which keeps the constructor's
    // rule that the thread outlives the server.
    static platform::NetworkThread network;
    static NoxaTcpTunelServer server(network);
    return server;
}

void NoxaTcpTunelServer::setSendBlock(SendBlock sendBlock) {
    std::lock_guard lock(mutex_);
    sendBlock_ = std::move(sendBlock);
}

void NoxaTcpTunelServer::startListeningForSettings(Rules rules) {
    {
        std::lock_guard lock(mutex_);
        settings_ = std::move(rules);
    }
    // Nothing is listened on yet; the agent's answer arrives through processRemotePacket and
    // handleTCPTunnelQuery.
    sendPacket(kPacketQuery, fmt::format("<query>{}</query>", kQueryName));
}

void NoxaTcpTunelServer::startListening() {
    Rules rules;
    {
        std::lock_guard lock(mutex_);
        if (!settings_) return;
        // The shared_ptr elements are copied, so startListenForSetting still writes localPort into
        // the same rules settings_ holds.
        rules = *settings_;
    }
    for (const auto& rule : rules) {
        // Listening happens without the lock, since port probing creates sockets on the network
        // thread.
        if (rule->enable) startListenForSetting(*rule);
    }
    std::vector<std::shared_ptr<platform::TcpListener>> stale;
    std::vector<ListenStartObserver> observers;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(listeners_, [&](const Listener& listener) {
            const bool wanted = std::any_of(rules.begin(), rules.end(), [&](const auto& rule) {
                // A listener is kept only when an enabled rule still equals its stored copy, port
                // included. A rule whose fields changed therefore loses its old listener here.
                return rule->enable && *rule == listener.settings;
            });
            if (!wanted) stale.push_back(listener.socket);
            return !wanted;
        });
        for (const auto& [id, observer] : observers_) observers.push_back(observer);
    }
    for (const auto& socket : stale) socket->close();
    // Observers get a copy of the list and run without the lock, so they may add or remove
    // observers.
    for (const auto& observer : observers) observer(rules);
}

void NoxaTcpTunelServer::startListenForSetting(TunnelRule& rule) {
    noxa::log::info(
        "NoxaTcpTunelServer::startListenForSetting - Starting listening for local connection. Local Port:{} Remote "
        "connection: {}:{}",
        rule.localPort.load(), rule.remoteHost.value_or(""), rule.remotePort);
    {
        std::lock_guard lock(mutex_);
        const bool listening = std::any_of(listeners_.begin(), listeners_.end(),
                                           [&](const Listener& listener) { return listener.settings == rule; });
        // An equal rule already has a listener, so calling startListening again does not open a
        // second one.
        if (listening) return;
    }
    // Each port is tried with the listener that is to serve it, not with a
    // scratch socket closed before listening for real: another program
    // choosing from the same range could take the port in between, leaving
    // the rule without a listener while it shows that port.
    std::shared_ptr<platform::TcpListener> socket;
    // chooseTunnelPort calls the lambda for each candidate. The first listener that binds is kept
    // in socket and its port is returned.
    const auto port = chooseTunnelPort(rule, [&](uint16_t candidate) {
        auto attempt = platform::TcpListener::create(network_, events_);
        if (!attempt->listen(kLoopbackAddress, candidate)) return false;
        socket = std::move(attempt);
        return true;
    });
    if (!port) {
        noxa::log::error("NoxaTcpTunelServer::startListenForSetting - Error start listening. Error: {}",
                         "no usable local port");
        return;
    }
    // The port is stored before any fallback listen, so the rule shows the port it is meant to
    // use.
    rule.localPort = *port;
    if (!socket) {
        // A port chosen untried: the low end of an upside-down range, or the
        // port above a range with no free port.
        socket = platform::TcpListener::create(network_, events_);
        std::string error;
        if (!socket->listen(kLoopbackAddress, *port, &error)) {
            noxa::log::error("NoxaTcpTunelServer::startListenForSetting - Error start listening. Error: {}", error);
            return;
        }
    }
    std::lock_guard lock(mutex_);
    listeners_.push_back({rule, std::move(socket)});
}

std::optional<uint16_t> NoxaTcpTunelServer::findFreePortForSetting(const TunnelRule& rule) {
    return chooseTunnelPort(rule, [this](uint16_t port) {
        // The probe gets no delegate, so it never reports connections, and it is closed at once.
        auto probe = platform::TcpListener::create(network_, {});
        const bool bound = probe->listen(kLoopbackAddress, port);
        probe->close();
        return bound;
    });
}

std::string NoxaTcpTunelServer::makeMagicId() {
    const auto now = platform::Clock::shared()->wallNow();
    const int64_t milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::lock_guard lock(mutex_);
    // Ids name connections on the wire: a connection accepted in the same
    // millisecond as the one before takes the next millisecond.
    lastMagicIdMilliseconds_ = std::max(milliseconds, lastMagicIdMilliseconds_ + 1);
    // The result is "TNL" followed by the 17-digit GMT stamp.
    return "TNL" + formatMagicIdTime(lastMagicIdMilliseconds_);
}

void NoxaTcpTunelServer::acceptConnection(platform::TcpListener& listener,
                                          std::shared_ptr<platform::TcpSocket> socket) {
    // The id is made before the lookup, so an accept from a listener that was just closed still
    // consumes one millisecond value.
    const std::string magicId = makeMagicId();
    noxa::log::info("NoxaTcpTunelServer::acceptConnection - Accepted connection: {}:{}", socket->connectedHost(),
                    socket->connectedPort());
    std::optional<TunnelRule> settings;
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(listeners_.begin(), listeners_.end(),
                                        [&](const Listener& l) { return l.socket.get() == &listener; });
        if (found != listeners_.end()) settings = found->settings;
    }
    // The listener has been closed and removed since it accepted, so the socket is not relayed.
    if (!settings) return;
    auto connection = NoxaTCPTunelConnection::initWithSocket(std::move(socket), magicId, events_);
    {
        std::lock_guard lock(mutex_);
        // The connection is registered before the open packet goes out, so a quick reply from the
        // agent finds it.
        connectionList_[magicId] = std::move(connection);
    }
    // The open request is plain packet text, not a coder frame; the agent answers with open,
    // open-error or data packets naming the same id.
    sendPacket(kPacketOpen, fmt::format("<magicid>{}</magicid><remotehost>{}</remotehost><remoteport>{}</remoteport>",
                                        magicId, settings->remoteHost.value_or(""), settings->remotePort));
}

void NoxaTcpTunelServer::onDataAvailable(NoxaTCPTunelConnection& connection, Bytes data) {
    // Data goes out framed with the connection's id, so the agent can route it.
    sendPacket(kPacketData, connection.magicId(), data);
}

void NoxaTcpTunelServer::onDisconnect(NoxaTCPTunelConnection& connection) {
    // This also removes the connection from the table, dropping the server's reference to it.
    sendConnectionClose(connection.magicId());
}

void NoxaTcpTunelServer::processRemotePacket(uint32_t type, ByteView data) {
    switch (type) {
    case kPacketOpen:
        handleTCPTunnelOpenMagicId(elementValue(data, "magicid"));
        break;
    case kPacketData:
        handleTCPTunneleDataReceived(data);
        break;
    case kPacketOpenError:  // the remote side could not open its end
    case kPacketClose:
        handleTCPTunnelRemoteCloseMagicId(elementValue(data, "magicid"));
        break;
    case kPacketQuery:
        // The answer is lower-cased, so "TRUE" and "True" also start listening.
        handleTCPTunnelQuery(elementValue(data, kQueryName, true));
        break;
    default:
        noxa::log::error("NoxaTcpTunelServer::processRemotePacket - Unknown TCP tunnel packet received - 0x{:08x}",
                         type);
        break;
    }
}

void NoxaTcpTunelServer::handleTCPTunnelOpenMagicId(const std::string& magicId) {
    noxa::log::info("NoxaTcpTunelServer::handleTCPTunnelOpenMagicId - HandleTCPTunnelRemoteOpen called...");
    if (magicId.empty()) {
        noxa::log::error("NoxaTcpTunelServer::handleTCPTunnelOpenMagicId - Wrong params. MagicID - {}", magicId);
        return;
    }
    std::lock_guard lock(mutex_);
    // An open only confirms a known id; nothing changes in either case.
    if (!connectionList_.contains(magicId)) {
        noxa::log::error("NoxaTcpTunelServer::handleTCPTunnelOpenMagicId - Wrong params. MagicID - {} not found.",
                         magicId);
    }
}

void NoxaTcpTunelServer::handleTCPTunnelRemoteCloseMagicId(const std::string& magicId) {
    if (magicId.empty()) {
        noxa::log::error("NoxaTcpTunelServer::handleTCPTunnelRemoteCloseMagicId - Wrong params. MagicID - {}",
                         magicId);
        return;
    }
    std::shared_ptr<NoxaTCPTunelConnection> connection;
    {
        std::lock_guard lock(mutex_);
        const auto found = connectionList_.find(magicId);
        if (found == connectionList_.end()) return;
        connection = std::move(found->second);
        // The entry goes before the close starts, so data that arrives later for this id is
        // answered with a close instead of being written.
        connectionList_.erase(found);
    }
    // The close is called outside the lock. The bytes already queued still reach the local
    // application before the socket closes.
    connection->disconect();
}

void NoxaTcpTunelServer::handleTCPTunnelQuery(const std::string& answer) {
    if (answer == "true") startListening();
}

void NoxaTcpTunelServer::handleTCPTunneleDataReceived(ByteView frame) {
    auto decoded = NoxaTunnelDataCoder::decodeBuf(frame);
    // Frames that fail to decode are dropped without a reply.
    if (!decoded) return;
    std::shared_ptr<NoxaTCPTunelConnection> connection;
    {
        std::lock_guard lock(mutex_);
        const auto found = connectionList_.find(decoded->magicId);
        if (found != connectionList_.end()) connection = found->second;
    }
    if (connection) {
        connection->writeData(std::move(decoded->data));
    } else {
        // An unknown id gets a close packet, so the agent stops sending for a connection that no
        // longer exists here.
        sendConnectionClose(decoded->magicId);
    }
}

void NoxaTcpTunelServer::sendConnectionClose(const std::string& magicId) {
    noxa::log::info("NoxaTcpTunelServer::sendConnectionClose - Closing connection: {}...", magicId);
    {
        std::lock_guard lock(mutex_);
        // Erasing an id that is not present is a no-op, so this works for connections that are
        // already gone.
        connectionList_.erase(magicId);
    }
    sendPacket(kPacketClose, fmt::format("<magicid>{}</magicid>", magicId));
}

uint64_t NoxaTcpTunelServer::addListenStartObserver(ListenStartObserver observer) {
    std::lock_guard lock(mutex_);
    // Ids start at 1 and only grow, so a removed id is never handed out again.
    const uint64_t id = nextObserverId_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void NoxaTcpTunelServer::removeListenStartObserver(uint64_t id) {
    std::lock_guard lock(mutex_);
    // An unknown id is ignored.
    observers_.erase(id);
}

void NoxaTcpTunelServer::sendPacket(uint32_t type, const std::string& magicId, ByteView payload) {
    // This form wraps the payload in a magic-id frame and is used for data packets.
    send(type, NoxaTunnelDataCoder::encodeBuf(payload, magicId));
}

void NoxaTcpTunelServer::sendPacket(uint32_t type, const std::string& message) {
    // This form sends the text bytes as they are and is used for open, close and query packets.
    send(type, Bytes(message.begin(), message.end()));
}

void NoxaTcpTunelServer::send(uint32_t type, Bytes payload) {
    SendBlock sendBlock;
    {
        std::lock_guard lock(mutex_);
        // The callback is copied so it runs without the mutex; it may then call back into the
        // server, for instance to replace itself.
        sendBlock = sendBlock_;
    }
    if (sendBlock) sendBlock(type, std::move(payload));
}

}  // namespace noxa
