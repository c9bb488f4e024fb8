/*
 * Shared support for every fuzz target. Input hands out the fuzzer's bytes as integers, records
 * and the remainder; once the data runs out it yields zeros and short views instead of failing.
 * Records writes seed inputs in the same layout, so that seeds and targets agree. mainQueue sets
 * up a fake clock and a headless main queue on first use. fail aborts with a message.
 * LLVMFuzzerInitialize configures logging and, given --write-seeds, writes the target's seeds to
 * files and exits.
 */
#include "FuzzTarget.h"

#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "noxautils/log/Log.h"
#include "platform/Clock.h"

namespace fuzz {

uint8_t Input::byte() {
    // Reading past the end gives 0, so a target never has to test for an empty input before taking
    // a choice byte.
    if (rest_.empty()) return 0;
    const uint8_t value = rest_.front();
    rest_ = rest_.subspan(1);
    return value;
}

// Little-endian, low byte first. For example, bytes 0x34 0x12 give 0x1234, and a single remaining
// 0x34 gives 0x0034.
uint16_t Input::u16() {
    const uint16_t low = byte();
    return uint16_t(low | uint16_t(byte()) << 8);
}

uint32_t Input::u32() {
    const uint32_t low = u16();
    return low | uint32_t(u16()) << 16;
}

// The view is clipped to what remains: asking for 300 bytes with 10 left returns those 10 and
// empties the input.
noxa::ByteView Input::take(size_t count) {
    const size_t n = std::min(count, rest_.size());
    const noxa::ByteView taken = rest_.first(n);
    rest_ = rest_.subspan(n);
    return taken;
}

// A record is a 2-byte little-endian length followed by that many bytes, clipped like take.
noxa::ByteView Input::record() { return take(u16()); }

noxa::ByteView Input::rest() { return take(rest_.size()); }

Records& Records::byte(uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

// Little-endian, matching Input::u32.
Records& Records::u32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(uint8_t(value >> shift));
    return *this;
}

Records& Records::bytes(noxa::ByteView data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

Records& Records::record(noxa::ByteView data) {
    // The length prefix has only two bytes, so data longer than 0xFFFF bytes is cut to its first
    // 65535 bytes.
    const size_t n = std::min<size_t>(data.size(), 0xFFFF);
    bytes_.push_back(uint8_t(n));
    bytes_.push_back(uint8_t(n >> 8));
    return bytes(data.first(n));
}

platform::HeadlessMainQueue& mainQueue() {
    // The static initializer runs once, on the first call. It makes the fake clock shared and
    // installs the queue before any target uses them.
    static platform::HeadlessMainQueue* queue = [] {
        auto clock = std::make_shared<platform::FakeClock>();
        platform::Clock::setShared(clock);
        auto made = std::make_shared<platform::HeadlessMainQueue>(clock);
        platform::MainQueue::install(made);
        return made.get();
    }();
    return *queue;
}

void fail(std::string_view what) {
    std::fprintf(stderr, "fuzz check failed: %.*s\n", int(what.size()), what.data());
    // Aborting makes the fuzzer record the current input as a crash.
    std::abort();
}

namespace {

// Writes the target's seeds, one file each, into `folder`.
int writeSeeds(const char* folder) {
    namespace fs = std::filesystem;
    std::set<std::string> names;
    for (const Seed& seed : seeds()) {
        // Seed names become file names, so a repeated name would overwrite an earlier seed. It
        // ends the run with status 1 instead.
        if (!names.insert(seed.name).second) {
            std::fprintf(stderr, "seed name used twice: %s\n", seed.name.c_str());
            return 1;
        }
        std::ofstream out(fs::path(folder) / seed.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
        // A failed open or a failed write both leave the stream failed, and either one is
        // reported.
        if (!out) {
            std::fprintf(stderr, "cannot write seed %s into %s\n", seed.name.c_str(), folder);
            return 1;
        }
    }
    return 0;
}

}  // namespace

}  // namespace fuzz

// The fuzzer calls this once, before any input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Every level is formatted, so that the log lines' formatting of peer
    // values is fuzzed too, and written nowhere; FARLINK_FUZZ_LOG=1 shows
    // them, to see how far an input gets.
    spdlog::sink_ptr sink = std::make_shared<spdlog::sinks::null_sink_mt>();
    // Logging to stderr is switched on by any value whose first character is 1.
    if (const char* show = std::getenv("FARLINK_FUZZ_LOG"); show != nullptr && *show == '1') {
        sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    }
    auto logger = std::make_shared<spdlog::logger>("fuzz", std::move(sink));
    logger->set_level(spdlog::level::trace);
    spdlog::set_default_logger(std::move(logger));
    // Every level of the program's own log mask is enabled, to match the trace-level logger.
    noxa::log::levelMask = noxa::log::kError | noxa::log::kWarning | noxa::log::kInfo | noxa::log::kDebug |
                           noxa::log::kVerbose;

    // With exactly the two arguments "--write-seeds <folder>", the process writes the seeds and
    // exits with writeSeeds's status, without fuzzing.
    if (*argc == 3 && std::strcmp((*argv)[1], "--write-seeds") == 0) std::exit(fuzz::writeSeeds((*argv)[2]));
    return 0;
}
