/*
 * Holds integer samples for two statistics, each class guarding its vector with its own mutex.
 * Percentile sorts lazily: adding or clearing marks the samples unsorted, and the next query sorts
 * once. WeightedAvg keeps only value-weight products and a running weight total, all wrapping at
 * 32 bits.
 */
#include "viewer/connection/Percentile.h"

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

// Two's-complement wrapping arithmetic on 32 bits, without signed overflow.
int32_t wrapped(uint32_t value) { return static_cast<int32_t>(value); }
// The arithmetic runs unsigned and converts back, so wrappingAdd(INT32_MAX, 1) yields INT32_MIN.
int32_t wrappingSub(int32_t a, int32_t b) { return wrapped(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t wrappingAdd(int32_t a, int32_t b) { return wrapped(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t wrappingMul(int32_t a, int32_t b) { return wrapped(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

}  // namespace

void Percentile::AddValue(int32_t value) {
    std::lock_guard lock(mutex_);
    values.push_back(value);
    // The next query sorts again.
    valuesSorted = false;
}

void Percentile::ClearValues() {
    std::lock_guard lock(mutex_);
    values.clear();
    valuesSorted = false;
}

size_t Percentile::GetValueCount() const {
    std::lock_guard lock(mutex_);
    return values.size();
}

double Percentile::CalculatePercencile(double percentile) {
    std::lock_guard lock(mutex_);
    if (values.empty()) return 0;
    // Repeated queries without new samples skip the sort.
    if (!valuesSorted) {
        std::sort(values.begin(), values.end());
        valuesSorted = true;
    }
    if (percentile <= 0) return values.front();
    if (percentile >= 100) return values.back();
    // For {10, 20, 30, 40} and p = 50: x = 3 × 0.5 = 1.5, lo = 1, hi = 2, result 20 + 10 × 0.5 =
    // 25.
    const double x = static_cast<double>(values.size() - 1) * percentile / 100;
    const auto lo = static_cast<size_t>(std::floor(x));
    const auto hi = static_cast<size_t>(std::ceil(x));
    // A whole x hits a sample exactly: for {10, 20, 30} and p = 50, x = 1 gives 20.
    if (lo == hi) return values[lo];
    return values[lo] + wrappingSub(values[hi], values[lo]) * (x - static_cast<double>(lo));
}

void WeightedAvg::AddValue(int32_t value, int32_t weight) {
    std::lock_guard lock(mutex_);
    // Only the product is kept: value 3 with weight 4 stores 12 and adds 4 to the total.
    weightedValues.push_back(wrappingMul(value, weight));
    totalWeight += static_cast<uint32_t>(weight);
}

void WeightedAvg::ClearValues() {
    std::lock_guard lock(mutex_);
    weightedValues.clear();
    totalWeight = 0;
}

size_t WeightedAvg::GetValueCount() const {
    std::lock_guard lock(mutex_);
    return weightedValues.size();
}

double WeightedAvg::CalcWeightedAvg() const {
    std::lock_guard lock(mutex_);
    if (weightedValues.empty() || totalWeight == 0) return 0;
    int32_t sum = 0;
    // For samples (3, 4) and (5, 2): 12 + 10 = 22 over a weight of 6 gives about 3.67.
    for (const int32_t product : weightedValues) sum = wrappingAdd(sum, product);
    return static_cast<double>(sum) / totalWeight;
}

}  // namespace viewer
