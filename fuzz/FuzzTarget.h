#pragma once

// What every fuzz target shares. A target is one file that defines
// `LLVMFuzzerTestOneInput`, feeding its input to the real entry point of one
// decoder of peer bytes, and `fuzz::seeds`, the small valid inputs that our
// own encoders make for it. The seeds are written when the target is built
// (the program run as `<target> --write-seeds DIR`), so they always follow
// the current encoders.
//
// Inputs that hold several messages (packets of a login, blocks of a split)
// are a run of records, each a 16-bit little-endian length and its bytes,
// built with `Records` and read back with `Input::record`.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/Bytes.h"
#include "platform/MainQueue.h"

namespace fuzz {

// One seed input, named for the case it shows (the name is its file name).
struct Seed {
    std::string name;
    noxa::Bytes bytes;
};

// Defined by each target.
std::vector<Seed> seeds();

// Reads a fuzz input front to back; reading past the end gives zeros and
// empty views, so a target never has to check the length first.
class Input {
public:
    Input(const uint8_t* data, size_t size) : rest_(data, size) {}
    explicit Input(noxa::ByteView data) : rest_(data) {}

    bool empty() const { return rest_.empty(); }
    size_t size() const { return rest_.size(); }

    uint8_t byte();
    uint16_t u16();
    uint32_t u32();
    // Up to `count` bytes.
    noxa::ByteView take(size_t count);
    // One record: a 16-bit length, then up to that many bytes.
    noxa::ByteView record();
    noxa::ByteView rest();

private:
    noxa::ByteView rest_;
};

// Builds the inputs `Input` reads.
class Records {
public:
    Records& byte(uint8_t value);
    Records& u32(uint32_t value);
    Records& bytes(noxa::ByteView data);
    Records& text(std::string_view text) { return bytes(noxa::bytesOf(text)); }
    // A record of at most 65535 bytes (longer data is cut).
    Records& record(noxa::ByteView data);
    Records& record(std::string_view text) { return record(noxa::bytesOf(text)); }

    noxa::Bytes take() { return std::move(bytes_); }

private:
    noxa::Bytes bytes_;
};

inline std::string_view textOf(noxa::ByteView data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// The process's main queue, on a fake clock that never moves, installed as
// the shared main queue and clock on first use: for targets whose code posts
// to them. A target drains it after each input, so that nothing an input
// left there (cancelled timers included) carries over to the next.
platform::HeadlessMainQueue& mainQueue();

// Stops the process with a report when a decoder broke a promise of its
// interface (a round trip that did not return the input, say): libFuzzer
// records the input as a crash.
[[noreturn]] void fail(std::string_view what);
inline void check(bool condition, std::string_view what) {
    if (!condition) fail(what);
}

}  // namespace fuzz
