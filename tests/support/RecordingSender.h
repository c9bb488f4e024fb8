#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/feature/PacketSender.h"

namespace farlink::test {

// Stands in for the session connection: keeps every packet a feature sends,
// from any thread, in the order sent.
class RecordingSender : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        std::lock_guard lock(mutex);
        sent.emplace_back(type, std::move(data));
    }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }

    std::mutex mutex;
    std::vector<std::pair<uint32_t, noxa::Bytes>> sent;
};

}  // namespace farlink::test
