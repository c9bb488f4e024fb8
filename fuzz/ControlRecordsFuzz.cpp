// The control records (packet 2) the agent sends while the technician shares
// his screen: length, checksum, sequence and kind checks of one packet.
//
// Input: one packet's payload, read by a fresh reader (expecting sequence 0).

#include <memory>

#include "FuzzTarget.h"
#include "viewer/input/ControlRecords.h"

namespace {

using noxa::Bytes;

// The records our own builders make, one payload of all of them.
class Collector : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t, Bytes data) override { payload.insert(payload.end(), data.begin(), data.end()); }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return false; }
    Bytes payload;
};

template <typename Build>
Bytes built(Build build) {
    auto collector = std::make_shared<Collector>();
    viewer::ControlRecords records(collector);
    build(records);
    return collector->payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using viewer::ControlRecord;
    const noxa::ByteView payload(data, size);
    viewer::ControlRecordReader reader;
    const auto records = reader.ProcessControlPacket(payload);
    fuzz::check(records.size() <= reader.receiveCounter(), "a record returned without advancing the counter");

    // Each record returned is, in order, one of the payload's records whose
    // checksum holds, of a kind that is injected, read field for field.
    size_t offset = 0;
    for (const auto& record : records) {
        fuzz::check(record.kind == ControlRecord::kMouse || record.kind == ControlRecord::kKey ||
                        record.kind == ControlRecord::kCapsLockState,
                    "a record of a kind that is not injected");
        bool found = false;
        for (; !found && offset + ControlRecord::kSize <= payload.size(); offset += ControlRecord::kSize) {
            const auto read = ControlRecord::decode(payload.subspan(offset, ControlRecord::kSize));
            found = read && read->sequence == record.sequence && read->kind == record.kind &&
                    read->flags == record.flags && read->value == record.value && read->data == record.data &&
                    read->tick == record.tick && read->checksum == record.checksum;
        }
        fuzz::check(found, "a record that the payload does not hold in that order");
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    using viewer::ControlRecords;
    return {
        {"mouse-move", built([](ControlRecords& r) { r.SendMouseOrder(0x8001, 32768, 16384, 0); })},
        {"click-and-wheel", built([](ControlRecords& r) {
             r.SendMouseOrder(0x8003, 100, 200, 0);
             r.SendMouseOrder(0x8005, 100, 200, 0);
             r.SendMouseOrder(0x0800, 0, 0, static_cast<uint32_t>(-120));
         })},
        {"keys-and-caps", built([](ControlRecords& r) {
             r.AddKeybEvent(0, 162);
             r.AddKeybEvent(0, 164);
             r.AddKeybEvent(2, 20);
             r.keyBoardCaps(1);
         })},
        {"block-and-unicode", built([](ControlRecords& r) {
             r.BlockRemoteInput(true);
             r.AddKeybEvent(4, 6, 'a');
             r.AddKeybEvent(6, 6, 'a');
         })},
    };
}
