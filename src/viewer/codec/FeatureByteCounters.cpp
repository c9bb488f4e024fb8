/*
 * Sorts each packet's byte count into one of five atomic counters by ranges of packet type, and
 * reads them all out as a FeatureBytes.
 */
#include "viewer/codec/FeatureByteCounters.h"

namespace viewer {

namespace {

// Both ends are inclusive: within(t, 96, 105) holds for ten types.
bool within(uint32_t type, uint32_t first, uint32_t last) { return type >= first && type <= last; }

}  // namespace

void FeatureByteCounters::add(uint32_t type, uint64_t bytes) {
    std::atomic<uint64_t>* counter = nullptr;
    // The tests run in order and no type matches more than one branch; a type in none of them,
    // such as 8, is not counted.
    if (within(type, 96, 105)) {
        counter = &chat_;
    } else if (type == 1 || type == 2 || type == 3 || type == 9 || within(type, 112, 114)) {
        counter = &remoteDesktop_;
    } else if (within(type, 272, 276)) {
        counter = &systemShell_;
    } else if (within(type, 4, 7) || within(type, 16, 18) || within(type, 32, 34) || type == 321 || type == 32769 ||
               type == 32770) {
        counter = &ftp_;
    } else if (within(type, 145, 150)) {
        counter = &systemInfo_;
    }
    if (counter != nullptr) counter->fetch_add(bytes, std::memory_order_relaxed);
}

FeatureBytes FeatureByteCounters::snapshot() const {
    // Each counter is loaded on its own, so while adds are running the five values need not come
    // from the same instant.
    return FeatureBytes{chat_.load(std::memory_order_relaxed), remoteDesktop_.load(std::memory_order_relaxed),
                        systemShell_.load(std::memory_order_relaxed), ftp_.load(std::memory_order_relaxed),
                        systemInfo_.load(std::memory_order_relaxed)};
}

}  // namespace viewer
