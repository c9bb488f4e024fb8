#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "noxautils/Bytes.h"
#include "platform/Clock.h"
#include "viewer/feature/ControlPacket.h"
#include "viewer/feature/PacketSender.h"

namespace viewer {

// One mouse or keyboard record of session packet 2, in either direction.
// 28 bytes, little-endian:
//
//   offset  0  u32  sequence   the sending direction's record counter
//   offset  4  u8   kind       1 mouse, 2 key, 4 caps-lock state,
//                              5 block input, 6 Unicode key
//   offset  5       3 reserved bytes, sent as zero, covered by the checksum
//   offset  8  u32  flags      mouse flags (MouseFlags); key flags (1
//                              extended, 2 up, 4 Unicode); 2 for the
//                              caps-lock state
//   offset 12  u32  value      mouse position (x low 16 bits, y high 16);
//                              virtual-key code; caps state (2 on, 0 off);
//                              0xFFFFFFFF to block input, 0 to unblock
//   offset 16  u32  data       signed wheel delta; UTF-16 code unit
//   offset 20  i32  tick       whole seconds since 2001-01-01 00:00:00 UTC
//   offset 24  u32  checksum   VuCRC32 of bytes 0..23
struct ControlRecord {
    static constexpr size_t kSize = 28;
    static constexpr size_t kChecksumOffset = 24;

    static constexpr uint8_t kMouse = 1;
    static constexpr uint8_t kKey = 2;
    static constexpr uint8_t kCapsLockState = 4;
    static constexpr uint8_t kBlockInput = 5;
    static constexpr uint8_t kUnicodeKey = 6;

    // Key flags.
    static constexpr uint32_t kKeyExtended = 0x1;
    static constexpr uint32_t kKeyUp = 0x2;
    static constexpr uint32_t kKeyUnicode = 0x4;

    // The caps-lock state record's flags and its "on" value.
    static constexpr uint32_t kCapsLockFlags = 2;
    static constexpr uint32_t kCapsLockOn = 2;
    static constexpr uint32_t kBlockInputOn = 0xFFFFFFFF;

    uint32_t sequence = 0;
    uint8_t kind = 0;
    uint32_t flags = 0;
    uint32_t value = 0;
    uint32_t data = 0;
    int32_t tick = 0;
    // What the record carried; `encode` writes the checksum of its bytes.
    uint32_t checksum = 0;

    // The record's bytes, reserved bytes zero and the checksum computed.
    std::array<uint8_t, kSize> encode() const;
    // A record of exactly `kSize` bytes whose checksum holds; nothing
    // otherwise. The reserved bytes are not interpreted.
    static std::optional<ControlRecord> decode(noxa::ByteView bytes);
    // VuCRC32 of the first 24 bytes of `bytes` (at least that many).
    static uint32_t checksumOf(noxa::ByteView bytes);
};

// The viewer's outgoing control records of one connection: each builder
// fills one record, stamps it with the send counter and the tick, and sends
// it alone as packet 2. The counter starts at 0 with the object, which is
// made once per connection, and advances by one for every record built,
// whatever the packet layer makes of it.
//
// Threads: builders may be called from any thread. The counter is guarded by
// a mutex held while the record is handed to the sender, so records leave in
// the order of their sequence numbers even when two threads send.
class ControlRecords {
public:
    // Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC.
    static constexpr int64_t kReferenceDateUnixSeconds = 978307200;

    // `clock` gives the calendar time of the tick; none: the shared clock.
    explicit ControlRecords(std::weak_ptr<PacketSender> sender, std::shared_ptr<platform::Clock> clock = nullptr);

    // The caps-lock state: on when `state` is 1.
    void keyBoardCaps(uint32_t state);
    // Blocks (or unblocks) the remote user's keyboard and mouse.
    void BlockRemoteInput(bool block);
    // A mouse record: `order` is the mouse flags, (x, y) the position
    // already scaled to 0..65535 (truncated, then cut to 16 bits each),
    // `data` the wheel delta.
    void SendMouseOrder(uint32_t order, double x, double y, uint32_t data);
    // A key record: key flags and the Windows virtual-key code.
    void AddKeybEvent(uint32_t command, uint32_t value);
    // A record of the kind in the low byte of `type` (6: a Unicode key with
    // one UTF-16 unit in `data`).
    void AddKeybEvent(uint32_t command, uint32_t type, uint32_t data);

    // (low AND 0xFFFF) OR (high shifted left by 16).
    static uint32_t MakeLong(uint32_t low, uint32_t high) { return (low & 0xFFFF) | (high << 16); }
    // Whole seconds from 2001-01-01 00:00:00 UTC to `now`, truncated toward
    // zero.
    static int32_t GetTickCount(platform::WallTime now);
    int32_t GetTickCount() const;

    // The sequence number of the next record.
    uint32_t sendCounter() const;

private:
    void send(uint8_t kind, uint32_t flags, uint32_t value, uint32_t data);

    const std::weak_ptr<PacketSender> sender_;
    const std::shared_ptr<platform::Clock> clock_;
    mutable std::mutex mutex_;  // guards sendCounter_ and the hand-over
    uint32_t sendCounter_ = 0;
};

// The checks on the control records that the agent sends while the
// technician shares his screen: which records of a packet are to be
// injected, in order. Injecting them is the caller's.
//
// Threads: one packet at a time, on the connection's "rd_sharing" queue;
// the receive counter is touched only there.
class ControlRecordReader {
public:
    // The payload of one packet 2. A payload that is empty or not a whole
    // number of records is dropped silently. Each record whose checksum
    // fails or whose sequence number is not the one expected is skipped with
    // a log line; every other record advances the receive counter. Returned
    // are those the injector acts on: mouse and key records, and caps-lock
    // state records with flags 2.
    std::vector<ControlRecord> ProcessControlPacket(noxa::ByteView payload);

    // The sequence number expected of the next record.
    uint32_t receiveCounter() const { return receiveCounter_; }

private:
    uint32_t receiveCounter_ = 0;
};

}  // namespace viewer
