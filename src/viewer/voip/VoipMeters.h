#pragma once

#include <cstdint>
#include <span>

namespace viewer {

// The level meters of a voice call, 0 to 100.
namespace VoipMeters {

// A sample's magnitude: its value when the sign bit is clear; a negative
// sample s counts as 5 − s taken as an unsigned 16-bit number (−1 counts
// as 6, −32768 as 32773).
constexpr int32_t sampleMagnitude(int16_t sample) {
    if (sample >= 0) return sample;
    return int32_t(uint16_t(5 - int32_t(sample)));
}

// The largest magnitude of the samples; 0 for none.
int32_t peak(std::span<const int16_t> samples);

// One smoothing step of `level` towards the peak: rising fast (0.3), falling
// slowly (0.1), truncated.
constexpr int32_t smoothingStep(int32_t level, int32_t peak) {
    const double measured = double(peak) * 100.0 / 32767.0;
    const double next = measured > level ? 0.3 * measured + 0.7 * level : 0.1 * measured + 0.9 * level;
    return int32_t(next);
}

}  // namespace VoipMeters

}  // namespace viewer
