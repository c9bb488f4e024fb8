/*
 * Gives each coordinator a random identifier and keeps the children a parent coordinates to in a
 * table keyed by that identifier. coordinateTo stores a child, starts it, and hands the child's
 * outcome on through a fresh source, but only after the child has been removed from the table. A
 * child that starts nothing is removed again at once and ends with nothing. The continuation holds
 * the parent only weakly, so a parent that is already gone skips the removal but still passes the
 * outcome on.
 */
#include "viewer/vault/YelmViewControllerCoordinator.h"

#include <array>
#include <cstdio>
#include <random>

namespace viewer {

// Two 64-bit draws from a per-thread generator, seeded once per thread from the random device,
// fill the 16 bytes eight at a time, low byte first.
std::string makeYelmIdentifier() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); i += 8) {
        const uint64_t value = generator();
        for (size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<uint8_t>(value >> (8 * j));
    }
    // Version 4, variant 1.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);
    // Keeps the low six bits of byte 8 and sets its top two bits to binary 10.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);
    std::string text;
    char hex[3];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 split the 32 hex digits into groups of 8, 4, 4, 4 and
        // 12.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        // Two uppercase digits plus the terminator fill the three-byte buffer exactly, so 0x4a
        // becomes "4A".
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        text += hex;
    }
    return text;
}

YelmViewControllerCoordinator::YelmViewControllerCoordinator() : identifier_(makeYelmIdentifier()) {}

YelmCoordinatorTask YelmViewControllerCoordinator::coordinateTo(
    const std::shared_ptr<YelmViewControllerCoordinator>& child) {
    // A null child is neither stored nor started.
    if (!child) return YelmCoordinatorTask::fromValue(std::nullopt);
    // Storing before starting keeps the child held while start runs; when start gives no task, the
    // child is removed again just below.
    store(child);
    const auto started = child->start();
    if (!started) {
        free(child->identifier());
        return YelmCoordinatorTask::fromValue(std::nullopt);
    }
    platform::AsyncSource<YelmCoordinatorResult> source;
    started->then(platform::immediateExecutor(),
                  [weak = weak_from_this(), identifier = child->identifier(), source](const auto& outcome) {
                      if (const auto self = weak.lock()) self->free(identifier);
                      // The child's outcome, value or failure alike, is passed on after the
                      // removal, so whoever awaits the returned task finds the child already gone
                      // from the table.
                      source.trySetOutcome(outcome);
                  });
    return source.task();
}

void YelmViewControllerCoordinator::store(const std::shared_ptr<YelmViewControllerCoordinator>& child) {
    // A child whose identifier is already present replaces the earlier entry.
    childCoordinators_[child->identifier()] = child;
}

void YelmViewControllerCoordinator::free(const std::string& identifier) { childCoordinators_.erase(identifier); }

}  // namespace viewer
