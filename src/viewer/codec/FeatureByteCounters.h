#pragma once

#include <atomic>
#include <cstdint>

namespace viewer {

// Payload bytes (as sent) of one direction, by the feature that owns the
// packet type. Types of no listed feature are counted nowhere.
struct FeatureBytes {
    uint64_t chat = 0;
    uint64_t remoteDesktop = 0;
    uint64_t systemShell = 0;
    uint64_t ftp = 0;
    uint64_t systemInfo = 0;
};

// Thread safety: any thread.
class FeatureByteCounters {
public:
    void add(uint32_t packetType, uint64_t bytes);
    FeatureBytes snapshot() const;

private:
    std::atomic<uint64_t> chat_{0};
    std::atomic<uint64_t> remoteDesktop_{0};
    std::atomic<uint64_t> systemShell_{0};
    std::atomic<uint64_t> ftp_{0};
    std::atomic<uint64_t> systemInfo_{0};
};

}  // namespace viewer
