#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/admin/SimulatedRegistry.h"
#include "noxautils/ByteOrder.h"
#include "viewer/admin/RegistryReceiver.h"
#include "viewer/feature/PacketSender.h"

namespace admintest {

// A session that records what the registry editor sends and the events it
// posts; with a simulated registry behind it, every packet is answered at
// once, on the sending thread, or, when `queued`, the answers wait in
// arrival order until the test delivers them.
class RegistrySession final : public viewer::PacketSender {
public:
    struct Event {
        uint32_t type;
        std::string text;
    };

    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        sent.emplace_back(type, data);
        if (registry == nullptr || receiver == nullptr) return;
        for (auto& [answerType, body] : registry->answer(type, data)) {
            if (queued) {
                inFlight.emplace_back(answerType, std::move(body));
            } else {
                receiver->receivePacket(answerType, body);
            }
        }
    }
    // Hands the oldest waiting answer to the receiver; false when none
    // waits.
    bool deliverOne() {
        if (inFlight.empty()) return false;
        const auto [type, body] = std::move(inFlight.front());
        inFlight.pop_front();
        receiver->receivePacket(type, body);
        return true;
    }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t event, const std::string& text, int64_t) override {
        events.push_back({event, text});
        return true;
    }

    // The text of the last packet 353, after its header.
    std::string lastRequestText() const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->first == 353) return std::string(it->second.begin() + 12, it->second.end());
        }
        return {};
    }
    uint32_t lastRequestType() const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->first == 353) return noxa::loadLE32(it->second.data());
        }
        return 0;
    }
    size_t requestCount() const {
        size_t count = 0;
        for (const auto& packet : sent) count += packet.first == 353 ? 1 : 0;
        return count;
    }

    std::vector<std::pair<uint32_t, noxa::Bytes>> sent;
    std::vector<Event> events;
    bool queued = false;
    std::deque<std::pair<uint32_t, noxa::Bytes>> inFlight;
    fixtures::SimulatedRegistry* registry = nullptr;
    viewer::PacketReceiver* receiver = nullptr;
};

// The language table of the tests: every key stands for itself.
inline std::string sameText(const std::string& key) { return key; }

}  // namespace admintest
