#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace viewer {

// What a feature may ask of the session that carries it: sending its
// packets, and the few session facts and records every feature shares.
// Features hold it weakly: a sender that is gone means the session ended.
//
// Thread safety: every member may be called from any thread; packets sent
// from one thread reach the agent in the order they were sent.
class PacketSender {
public:
    virtual ~PacketSender() = default;

    // Queues one packet and returns at once.
    virtual void sendPacketWithType(uint32_t type, noxa::Bytes data) = 0;
    void sendPacketWithType(uint32_t type, const uint8_t* bytes, uint32_t length) {
        sendPacketWithType(type, noxa::Bytes(bytes, bytes + length));
    }
    // The text's bytes, without a terminating zero.
    void sendPacketWithType(uint32_t type, std::string_view text) {
        sendPacketWithType(type, noxa::Bytes(text.begin(), text.end()));
    }

    // Whether the session runs over a direct connection (no gateway).
    virtual bool isPeer2Peer() const = 0;
    // Records a session event; false when the session records no events
    // (yet).
    virtual bool addSessionEvent(uint32_t event, const std::string& text, int64_t number) = 0;
};

}  // namespace viewer
