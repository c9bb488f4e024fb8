/*
 * Maps packet types to receivers through a copy-on-write table. registerPackets builds a new
 * sorted vector of disjoint ranges and swaps it in under the mutex. route takes the current
 * snapshot, binary-searches it and runs the receiver on its row's queue. order_ keeps the
 * receivers in the order their features first registered, for connectionFlushed.
 */
#include "viewer/connection/PacketRouter.h"

#include <algorithm>

#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Ranges are inclusive at both ends: 0x10–0x1F and 0x1F–0x20 overlap at 0x1F, while 0x10–0x1F and
// 0x20–0x2F do not.
bool overlaps(const PacketRoute& a, const PacketRoute& b) { return a.first <= b.last && b.first <= a.last; }

}  // namespace

void PacketRouter::registerPackets(const std::string& feature, const std::vector<PacketRoute>& routes,
                                   std::weak_ptr<PacketReceiver> receiver) {
    // An empty weak pointer, as opposed to one whose object has gone.
    const bool ignored = !receiver.owner_before(std::weak_ptr<PacketReceiver>()) &&
                         !std::weak_ptr<PacketReceiver>().owner_before(receiver);
    std::lock_guard lock(mutex_);
    // Registering again replaces all of that feature's earlier rows and keeps every other
    // feature's rows; an empty route list removes the feature's rows.
    Table next;
    for (const Row& row : *table_) {
        if (row.feature != feature) next.push_back(row);
    }
    for (const PacketRoute& route : routes) {
        if (route.first > route.last) {
            log::error("PacketRouter - {} registered an empty range 0x{:08x}-0x{:08x}", feature, route.first,
                       route.last);
            continue;
        }
        // Conflicts are checked against rows already kept, including those added earlier in this
        // call. The first holder keeps its range and the conflicting one is skipped while the rest
        // proceed.
        const auto taken = std::find_if(next.begin(), next.end(),
                                        [&](const Row& row) { return overlaps(row.route, route); });
        if (taken != next.end()) {
            log::error("PacketRouter - {} cannot register 0x{:08x}-0x{:08x}: {} holds 0x{:08x}-0x{:08x}", feature,
                       route.first, route.last, taken->feature, taken->route.first, taken->route.last);
            continue;
        }
        next.push_back({route, feature, receiver, ignored});
    }
    // The order by first type is what lets route use upper_bound; the ranges are disjoint, so it
    // is total.
    std::sort(next.begin(), next.end(), [](const Row& a, const Row& b) { return a.route.first < b.route.first; });
    // Readers that took the old snapshot keep it alive until they finish.
    table_ = std::make_shared<const Table>(std::move(next));

    // A feature that registers again keeps its position and only gets the new receiver.
    const auto known = std::find_if(order_.begin(), order_.end(), [&](const auto& entry) { return entry.first == feature; });
    if (known == order_.end()) {
        order_.emplace_back(feature, std::move(receiver));
    } else {
        known->second = std::move(receiver);
    }
}

std::shared_ptr<const PacketRouter::Table> PacketRouter::current() const {
    std::lock_guard lock(mutex_);
    return table_;
}

std::vector<PacketRouter::Row> PacketRouter::table() const { return *current(); }

bool PacketRouter::route(uint32_t type, noxa::Bytes data) {
    const auto table = current();
    // upper_bound finds the first row starting above type, so only the row before it can hold it.
    // With rows 0x10–0x1F and 0x30–0x3F, type 0x25 lands on the first row, is above 0x1F and is
    // not routed; type 0x05 hits begin.
    const auto row = std::upper_bound(table->begin(), table->end(), type,
                                      [](uint32_t t, const Row& r) { return t < r.route.first; });
    if (row == table->begin() || type > std::prev(row)->route.last) return false;
    const Row& found = *std::prev(row);
    // Known but ignored types are consumed with no call.
    if (found.ignored) return true;
    const auto receiver = found.receiver.lock();
    // A receiver that is gone or declines still counts as routed, so the packet is dropped without
    // an invalid-packet log.
    if (!receiver || !receiver->acceptsPacket(type)) return true;
    switch (found.route.queue) {
    case PacketQueue::Receiving:
        // Runs inline on the caller's thread, within this call.
        receiver->receivePacket(type, data);
        break;
    case PacketQueue::Main:
        // The task owns the bytes and a strong reference to the receiver, so both live until it
        // runs.
        platform::MainQueue::shared().async([receiver, type, data = std::move(data)] {
            receiver->receivePacket(type, data);
        });
        break;
    default:
        // A queue that of does not yield drops the packet, and it still counts as routed.
        if (auto* queue = queues_.of(found.route.queue)) {
            queue->async([receiver, type, data = std::move(data)] { receiver->receivePacket(type, data); });
        }
        break;
    }
    return true;
}

void PacketRouter::connectionFlushed() {
    std::vector<std::pair<std::string, std::weak_ptr<PacketReceiver>>> receivers;
    {
        std::lock_guard lock(mutex_);
        // The list is copied under the lock and called outside it, so a receiver may register
        // during its callback.
        receivers = order_;
    }
    // One receiver may serve several features: it hears once.
    std::vector<PacketReceiver*> told;
    for (const auto& [feature, weak] : receivers) {
        const auto receiver = weak.lock();
        // Receivers are matched by address, so one serving several features hears once.
        if (!receiver || std::find(told.begin(), told.end(), receiver.get()) != told.end()) continue;
        told.push_back(receiver.get());
        receiver->connectionFlushed();
    }
}

}  // namespace viewer
