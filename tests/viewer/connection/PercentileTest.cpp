/*
 * Tests Percentile, which sorts its samples when queried and interpolates linearly between
 * neighbours, clamping percents outside 0..100. It also tests WeightedAvg, which is the sum of
 * value × weight over the sum of weights. Both do part of their integer arithmetic in 32 bits, and
 * the last test of each pins down the wrap.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "viewer/connection/Percentile.h"

using viewer::Percentile;
using viewer::WeightedAvg;

TEST(Percentile, InterpolatesBetweenTheSortedSamples) {
    Percentile percentile;
    for (int32_t sample : {30, 10, 40, 20}) percentile.AddValue(sample);
    const struct {
        double p;
        double expected;
    } cases[] = {{50, 25}, {30, 19}, {99, 39.7}, {100, 40}, {150, 40}, {0, 10}, {-5, 10}, {66.6666666667, 30}};
    for (const auto& c : cases) EXPECT_NEAR(percentile.CalculatePercencile(c.p), c.expected, 1e-9) << "p " << c.p;
    EXPECT_EQ(percentile.GetValueCount(), 4u);
}

TEST(Percentile, EmptyAndSingleSampleLists) {
    Percentile percentile;
    for (double p : {0.0, 50.0, 100.0}) EXPECT_EQ(percentile.CalculatePercencile(p), 0);
    percentile.AddValue(-7);
    for (double p : {0.0, 30.0, 99.0, 100.0}) EXPECT_EQ(percentile.CalculatePercencile(p), -7);
    percentile.ClearValues();
    EXPECT_EQ(percentile.GetValueCount(), 0u);
    EXPECT_EQ(percentile.CalculatePercencile(50), 0);
}

TEST(Percentile, ASampleAddedAfterAQuerySortsAgain) {
    Percentile percentile;
    percentile.AddValue(10);
    percentile.AddValue(20);
    EXPECT_EQ(percentile.CalculatePercencile(100), 20);
    percentile.AddValue(5);
    EXPECT_EQ(percentile.CalculatePercencile(0), 5);
    EXPECT_EQ(percentile.CalculatePercencile(50), 10);
}

// At p 50 the position is 0.5, which gives min + 0.5 × (−1).
TEST(Percentile, TheDifferenceOfTheNeighboursWrapsAt32Bits) {
    Percentile percentile;
    percentile.AddValue(std::numeric_limits<int32_t>::min());
    percentile.AddValue(std::numeric_limits<int32_t>::max());
    // max - min wraps to -1.
    EXPECT_DOUBLE_EQ(percentile.CalculatePercencile(50), std::numeric_limits<int32_t>::min() - 0.5);
}

// (80 × 10 + 40 × 30) / 40 = 2000 / 40 = 50. A weight sum of zero yields 0.
TEST(WeightedAvg, WeighsEachSample) {
    WeightedAvg average;
    EXPECT_EQ(average.CalcWeightedAvg(), 0);
    average.AddValue(80, 10);
    average.AddValue(40, 30);
    EXPECT_EQ(average.GetValueCount(), 2u);
    EXPECT_DOUBLE_EQ(average.CalcWeightedAvg(), 50);
    average.ClearValues();
    average.AddValue(80, 0);
    average.AddValue(40, 0);
    EXPECT_EQ(average.CalcWeightedAvg(), 0) << "zero weights";
}

TEST(WeightedAvg, ProductsAndWeightsWrapAt32Bits) {
    WeightedAvg average;
    // 65536 * 65536 wraps to 0; the weight still counts.
    average.AddValue(65536, 65536);
    average.AddValue(10, 1);
    // The products sum to 0 + 10 and the weights to 65537, which gives 10 / 65537.
    EXPECT_DOUBLE_EQ(average.CalcWeightedAvg(), 10.0 / 65537);
    average.ClearValues();
    // The weights sum to 2^32, which wraps to 0.
    average.AddValue(1, std::numeric_limits<int32_t>::max());
    average.AddValue(1, std::numeric_limits<int32_t>::max());
    average.AddValue(1, 2);
    // As with all-zero weights, a weight sum that wrapped to zero gives 0.
    EXPECT_EQ(average.CalcWeightedAvg(), 0);
}
