#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace viewer {

// Integer samples answering percentiles by linear interpolation; behind the
// connection and session quality indices.
//
// Thread safety: every member takes the object's mutex (the lazy sort
// included), so the statistics queue and the main thread may share one.
class Percentile {
public:
    void AddValue(int32_t value);
    void ClearValues();
    size_t GetValueCount() const;
    // 0 without samples; the smallest sample for p <= 0, the largest for
    // p >= 100; otherwise interpolated between the samples around
    // (n - 1) * p / 100, counted from 0.
    double CalculatePercencile(double percentile);

private:
    mutable std::mutex mutex_;
    std::vector<int32_t> values;
    bool valuesSorted = false;
};

// Weighted integer samples answering their weighted average. Products and
// the total weight wrap at 32 bits, as the quality model expects.
//
// Thread safety: every member takes the object's mutex.
class WeightedAvg {
public:
    void AddValue(int32_t value, int32_t weight);
    void ClearValues();
    size_t GetValueCount() const;
    // 0 without samples or with a total weight of 0.
    double CalcWeightedAvg() const;

private:
    mutable std::mutex mutex_;
    std::vector<int32_t> weightedValues;
    uint32_t totalWeight = 0;
};

}  // namespace viewer
