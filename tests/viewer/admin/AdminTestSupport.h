#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "viewer/feature/PacketSender.h"

namespace admintest {

// The session as the administration tools see it: every packet and event
// they send, in order.
class RecordingSender final : public viewer::PacketSender {
public:
    struct Packet {
        uint32_t type;
        std::string text;
    };
    struct Event {
        uint32_t code;
        std::string text;
    };

    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        std::lock_guard lock(mutex);
        packets.push_back({type, std::string(data.begin(), data.end())});
    }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t event, const std::string& text, int64_t) override {
        std::lock_guard lock(mutex);
        events.push_back({event, text});
        return true;
    }

    std::mutex mutex;
    std::vector<Packet> packets;
    std::vector<Event> events;
};

}  // namespace admintest
