/*
 * Finds a block's peak by folding `sampleMagnitude` over its samples with max, starting from 0.
 */
#include "viewer/voip/VoipMeters.h"

#include <algorithm>

namespace viewer::VoipMeters {

int32_t peak(std::span<const int16_t> samples) {
    int32_t largest = 0;
    for (const int16_t sample : samples) largest = std::max(largest, sampleMagnitude(sample));
    return largest;
}

}  // namespace viewer::VoipMeters
