/*
 * Encodes, checksums and decodes the 28-byte control records, builds the viewer's outgoing ones
 * and filters the agent's incoming ones. Every ControlRecords builder ends in `send`, which stamps
 * the tick, takes the current send counter under the mutex, encodes, hands the bytes to the sender
 * if it still exists and then advances the counter. ControlRecordReader walks a payload one record
 * at a time: it decodes the record, requires its sequence number to equal the receive counter,
 * advances the counter and picks the kinds the injector acts on.
 */
#include "viewer/input/ControlRecords.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/VuCRC32.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Field offsets inside one record. The checksum offset is kept on ControlRecord because
// `checksumOf` and `decode` need it as well.
constexpr size_t kSequenceOffset = 0;
constexpr size_t kKindOffset = 4;
constexpr size_t kFlagsOffset = 8;
constexpr size_t kValueOffset = 12;
constexpr size_t kDataOffset = 16;
constexpr size_t kTickOffset = 20;

// A screen coordinate truncated toward zero and cut to its low 16 bits, as
// a C cast to an integer would give for any value the view can produce.
// Values no integer can hold (not a number, beyond 64 bits) give 0 rather
// than undefined behaviour.
uint32_t lowSixteenBits(double coordinate) {
    // Just below 2^63 (about 9.22e18), so the int64 cast below is defined for every value that
    // passes the test.
    constexpr double kLimit = 9.2e18;  // inside the int64 range
    if (!std::isfinite(coordinate) || coordinate >= kLimit || coordinate <= -kLimit) return 0;
    // Going through int64 and then uint64 keeps negative values in two's-complement form.
    // Examples: -1.7 truncates to -1, whose low 16 bits are 0xFFFF; 70000.9 truncates to 70000,
    // and 70000 & 0xFFFF gives 4464.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(coordinate)) & 0xFFFF);
}

}  // namespace

// The array starts zeroed, which is what leaves the reserved bytes 5..7 zero. The checksum is
// written last because it covers every byte written before it.
std::array<uint8_t, ControlRecord::kSize> ControlRecord::encode() const {
    std::array<uint8_t, kSize> bytes{};
    noxa::storeLE32(bytes.data() + kSequenceOffset, sequence);
    bytes[kKindOffset] = kind;
    noxa::storeLE32(bytes.data() + kFlagsOffset, flags);
    noxa::storeLE32(bytes.data() + kValueOffset, value);
    noxa::storeLE32(bytes.data() + kDataOffset, data);
    // The signed tick is stored as its unsigned bit pattern, and `decode` casts it back.
    noxa::storeLE32(bytes.data() + kTickOffset, static_cast<uint32_t>(tick));
    noxa::storeLE32(bytes.data() + kChecksumOffset, checksumOf(bytes));
    return bytes;
}

// The caller must pass at least kChecksumOffset bytes; `decode` ensures this by checking the size
// first.
uint32_t ControlRecord::checksumOf(noxa::ByteView bytes) {
    return noxa::VuCRC32::CRC32(bytes.first(kChecksumOffset));
}

std::optional<ControlRecord> ControlRecord::decode(noxa::ByteView bytes) {
    if (bytes.size() != kSize) return std::nullopt;
    ControlRecord record;
    record.checksum = noxa::loadLE32(bytes.data() + kChecksumOffset);
    // The checksum is compared before any field is read, so a damaged record yields nothing rather
    // than a partly filled one.
    if (record.checksum != checksumOf(bytes)) return std::nullopt;
    record.sequence = noxa::loadLE32(bytes.data() + kSequenceOffset);
    record.kind = bytes[kKindOffset];
    record.flags = noxa::loadLE32(bytes.data() + kFlagsOffset);
    record.value = noxa::loadLE32(bytes.data() + kValueOffset);
    record.data = noxa::loadLE32(bytes.data() + kDataOffset);
    record.tick = static_cast<int32_t>(noxa::loadLE32(bytes.data() + kTickOffset));
    return record;
}

// A null clock is replaced by the shared one, so `clock_` is never null after construction.
ControlRecords::ControlRecords(std::weak_ptr<PacketSender> sender, std::shared_ptr<platform::Clock> clock)
    : sender_(std::move(sender)), clock_(clock ? std::move(clock) : platform::Clock::shared()) {}

void ControlRecords::keyBoardCaps(uint32_t state) {
    // Any state other than 1 is sent as off (0). The flags are always kCapsLockFlags, which the
    // reader requires of incoming caps-lock records.
    send(ControlRecord::kCapsLockState, ControlRecord::kCapsLockFlags, state == 1 ? ControlRecord::kCapsLockOn : 0, 0);
}

void ControlRecords::BlockRemoteInput(bool block) {
    send(ControlRecord::kBlockInput, 0, block ? ControlRecord::kBlockInputOn : 0, 0);
}

void ControlRecords::SendMouseOrder(uint32_t order, double x, double y, uint32_t data) {
    // MakeLong keeps x in the low half and shifts y into the high half. Example: x 100, y 200
    // gives 0x00C80064.
    send(ControlRecord::kMouse, order, MakeLong(lowSixteenBits(x), lowSixteenBits(y)), data);
}

void ControlRecords::AddKeybEvent(uint32_t command, uint32_t value) { send(ControlRecord::kKey, command, value, 0); }

void ControlRecords::AddKeybEvent(uint32_t command, uint32_t type, uint32_t data) {
    // Only the low byte of `type` becomes the kind. The value is 0, and the character travels in
    // `data`.
    send(static_cast<uint8_t>(type & 0xFF), command, 0, data);
}

int32_t ControlRecords::GetTickCount(platform::WallTime now) {
    // duration_cast truncates toward zero, also before the reference date.
    const platform::WallTime reference{std::chrono::seconds(kReferenceDateUnixSeconds)};
    // Examples: half a second before the reference date gives 0, one second before gives -1, and
    // 1.5 seconds after gives 1.
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(now - reference).count());
}

int32_t ControlRecords::GetTickCount() const { return GetTickCount(clock_->wallNow()); }

uint32_t ControlRecords::sendCounter() const {
    std::lock_guard lock(mutex_);
    return sendCounter_;
}

void ControlRecords::send(uint8_t kind, uint32_t flags, uint32_t value, uint32_t data) {
    ControlRecord record;
    record.kind = kind;
    record.flags = flags;
    record.value = value;
    record.data = data;
    record.tick = GetTickCount();

    // The sender is locked before the mutex is taken. When the sender has gone, the record is
    // still built and the counter still advances, so the numbering does not depend on whether the
    // packet went out.
    const auto sender = sender_.lock();
    std::lock_guard lock(mutex_);
    record.sequence = sendCounter_;
    const auto bytes = record.encode();
    // Handing the record over while holding the lock keeps records leaving in sequence order when
    // two threads build at once.
    if (sender) sender->sendPacketWithType(kControlPacket, noxa::Bytes(bytes.begin(), bytes.end()));
    ++sendCounter_;
}

std::vector<ControlRecord> ControlRecordReader::ProcessControlPacket(noxa::ByteView payload) {
    std::vector<ControlRecord> accepted;
    // A payload that does not split into whole 28-byte records is rejected as a whole: nothing is
    // logged and the counter is not touched.
    if (payload.empty() || payload.size() % ControlRecord::kSize != 0) return accepted;

    for (size_t offset = 0; offset < payload.size(); offset += ControlRecord::kSize) {
        const auto bytes = payload.subspan(offset, ControlRecord::kSize);
        const auto record = ControlRecord::decode(bytes);
        if (!record) {
            log::warning("VuConnection::ProcessControlPacket - Control packet CRC failure...");
            continue;
        }
        // An out-of-sequence record does not advance the counter. Later records in the payload are
        // skipped too, until one carries the expected number.
        if (record->sequence != receiveCounter_) {
            log::warning("VuConnection::ProcessControlPacket - Unexpectd control packet sequence number ...");
            continue;
        }
        // The counter advances for every checked, in-sequence record, including kinds that are
        // then dropped, so it keeps pace with the agent's send counter.
        ++receiveCounter_;
        switch (record->kind) {
            case ControlRecord::kMouse:
            case ControlRecord::kKey:
                accepted.push_back(*record);
                break;
            case ControlRecord::kCapsLockState:
                // A caps-lock record with other flags has already been counted, but it is not
                // returned.
                if (record->flags == ControlRecord::kCapsLockFlags) accepted.push_back(*record);
                break;
            default:
                // Block input, Unicode keys and unknown kinds are not
                // injected on this side.
                break;
        }
    }
    return accepted;
}

}  // namespace viewer
