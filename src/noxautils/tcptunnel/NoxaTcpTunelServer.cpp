#include "noxautils/tcptunnel/NoxaTcpTunelServer.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "noxautils/logger/Log.h"

namespace noxa {

namespace {

constexpr std::string_view kQueryName = "is_tcp_tunnel_allowed";

std::string lowerCased(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The value of the first "<name>...</name>" of a packet text, the tag
// matched regardless of case and the value kept as written (or lower-cased
// on request); empty when there is none. The agent writes these texts
// without attributes or nesting.
std::string elementValue(std::string_view text, std::string_view name, bool lowerCase = false) {
    const std::string lower = lowerCased(text);
    const std::string tag = lowerCased(name);
    const size_t open = lower.find("<" + tag + ">");
    const size_t close = lower.find("</" + tag + ">");
    if (open == std::string::npos || close == std::string::npos || open >= close) return {};
    const size_t start = open + tag.size() + 2;
    return lowerCase ? lower.substr(start, close - start) : std::string(text.substr(start, close - start));
}

std::string_view asText(ByteView data) { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

}  // namespace

NoxaTcpTunelServer::NoxaTcpTunelServer() = default;

NoxaTcpTunelServer::~NoxaTcpTunelServer() = default;

NoxaTcpTunelServer& NoxaTcpTunelServer::defaultObject() {
    static NoxaTcpTunelServer server;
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
    sendPacket(kPacketQuery, fmt::format("<query>{}</query>", kQueryName));
}

void NoxaTcpTunelServer::startListening() {
    Rules rules;
    std::vector<ListenStartObserver> observers;
    {
        std::lock_guard lock(mutex_);
        if (!settings_) return;
        rules = *settings_;
        for (const auto& [id, observer] : observers_) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer(rules);
}

void NoxaTcpTunelServer::processRemotePacket(uint32_t type, ByteView data) {
    switch (type) {
    case kPacketOpen:
        handleTCPTunnelOpenMagicId(elementValue(asText(data), "magicid"));
        break;
    case kPacketQuery:
        handleTCPTunnelQuery(std::string(asText(data)));
        break;
    default:
        noxa::log::error("NoxaTcpTunelServer::processRemotePacket - Unknown TCP tunnel packet received - 0x{:08x}",
                         type);
        break;
    }
}

uint64_t NoxaTcpTunelServer::addListenStartObserver(ListenStartObserver observer) {
    std::lock_guard lock(mutex_);
    const uint64_t id = nextObserverId_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void NoxaTcpTunelServer::removeListenStartObserver(uint64_t id) {
    std::lock_guard lock(mutex_);
    observers_.erase(id);
}

void NoxaTcpTunelServer::sendPacket(uint32_t type, const std::string& message) {
    sendPacket(type, Bytes(message.begin(), message.end()));
}

void NoxaTcpTunelServer::sendPacket(uint32_t type, Bytes payload) {
    SendBlock sendBlock;
    {
        std::lock_guard lock(mutex_);
        sendBlock = sendBlock_;
    }
    if (sendBlock) sendBlock(type, std::move(payload));
}

void NoxaTcpTunelServer::handleTCPTunnelOpenMagicId(const std::string& magicId) {
    noxa::log::info("NoxaTcpTunelServer::handleTCPTunnelOpenMagicId - HandleTCPTunnelRemoteOpen called...");
    if (magicId.empty()) {
        noxa::log::error("NoxaTcpTunelServer::handleTCPTunnelOpenMagicId - Wrong params. MagicID - {}", magicId);
    }
}

void NoxaTcpTunelServer::handleTCPTunnelQuery(const std::string& message) {
    if (elementValue(message, kQueryName, true) == "true") startListening();
}

}  // namespace noxa
