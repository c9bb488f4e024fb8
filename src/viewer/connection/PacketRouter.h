#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/connection/FeatureQueues.h"
#include "viewer/feature/PacketRoutes.h"

namespace viewer {

// The session's routing table: packet type to feature, receiver and queue,
// one row per range of types, filled by the features as the session
// starts. A received packet is looked up, offered to its receiver on the
// network thread, then handed over on the row's queue, which holds the
// packet until it runs.
//
// Threads: rows change under the mutex, which only guards swapping the
// table; routing reads the current table without holding it while calling
// out, so a receiver may register from inside a packet.
class PacketRouter final : public PacketRegistry {
public:
    struct Row {
        PacketRoute route;
        std::string feature;
        std::weak_ptr<PacketReceiver> receiver;
        // A row registered without a receiver: its types are known and
        // ignored.
        bool ignored = false;
    };

    explicit PacketRouter(FeatureQueues& queues) : queues_(queues) {}

    void registerPackets(const std::string& feature, const std::vector<PacketRoute>& routes,
                         std::weak_ptr<PacketReceiver> receiver) override;

    // Routes one packet; false when no row holds its type.
    bool route(uint32_t type, noxa::Bytes data);
    // Tells every registered receiver, once each, in registration order.
    void connectionFlushed();
    // The rows, ordered by type.
    std::vector<Row> table() const;

private:
    using Table = std::vector<Row>;
    std::shared_ptr<const Table> current() const;

    FeatureQueues& queues_;
    mutable std::mutex mutex_;  // guards table_ and order_
    std::shared_ptr<const Table> table_ = std::make_shared<const Table>();
    // The receivers in the order their features first registered.
    std::vector<std::pair<std::string, std::weak_ptr<PacketReceiver>>> order_;
};

}  // namespace viewer
