/*
 * Tests the spinner's timing math in SpinnerCycle: its constants, its geometry for a given size,
 * how the arc's two ends move over one 1.5-second cycle, and how its rotation wraps. Then
 * NoxaProgressIndicatorView is checked: it builds its arc only once it has a size and a rebuild is
 * triggered, and it advances only between start and stop. Its frames follow the shared platform
 * clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "platform/Clock.h"
#include "support/QtApplication.h"
#include "viewer/widgets/NoxaProgressIndicatorView.h"
#include "viewer/widgets/SpinnerCycle.h"

namespace {

using namespace viewer;

TEST(SpinnerCycleTest, ReferenceValues) {
    // The exact double value of the single-precision 0.8F.
    EXPECT_EQ(SpinnerCycle::kStrokeExtent, 0.800000011920929);
    // 0.8 of a turn, in the single-precision 0.8 of the arc.
    EXPECT_DOUBLE_EQ(SpinnerCycle::kTurnPerCycle, static_cast<double>(0.8F) * 2 * std::numbers::pi);
    // A 40-point spinner: radius 15, automatic line width 3.
    EXPECT_EQ(SpinnerCycle::radius(40), 15);
    // A line width of -1 selects the automatic width, 3 for a 40-point spinner; a given width such
    // as 2.5 is kept.
    EXPECT_EQ(SpinnerCycle::lineWidth(-1, 40), 3);
    EXPECT_EQ(SpinnerCycle::lineWidth(2.5, 40), 2.5);
    // The steady turn: one radian every 0.75 s.
    EXPECT_DOUBLE_EQ(SpinnerCycle::backgroundRotation(1.5), 2);
}

TEST(SpinnerCycleTest, ArcGrowsThenItsTailCatchesUp) {
    struct Case {
        double seconds, start, end;
    };
    const double extent = SpinnerCycle::kStrokeExtent;
    // The arc's end eases from 0 to the full extent over the first 0.75 s, while its start stays
    // at 0. The start then catches up over the next 0.75 s, so both meet at 1.5 s.
    const Case cases[] = {{0, 0, 0},
                          {0.375, 0, extent * 0.5},  // the curve is symmetric about its middle
                          {0.75, 0, extent},
                          {1.125, extent * 0.5, extent},
                          {1.5, extent, extent}};
    for (const auto& test : cases) {
        EXPECT_NEAR(SpinnerCycle::strokeStart(test.seconds), test.start, 1e-9) << test.seconds;
        EXPECT_NEAR(SpinnerCycle::strokeEnd(test.seconds), test.end, 1e-9) << test.seconds;
    }
    // Ease in and out: slow at both ends.
    EXPECT_LT(SpinnerCycle::easeInEaseOut(0.1), 0.1);
    EXPECT_GT(SpinnerCycle::easeInEaseOut(0.9), 0.9);
}

TEST(SpinnerCycleTest, RotationStaysWithinOneTurn) {
    double rotation = 0;
    // Each call adds one cycle's turn, 0.8 * 2π ≈ 5.0265, and wraps the sum into [0, 2π). The
    // second call gives 10.053 - 6.283 ≈ 3.770.
    rotation = SpinnerCycle::nextRotation(rotation);
    EXPECT_DOUBLE_EQ(rotation, 5.026548320645075);
    rotation = SpinnerCycle::nextRotation(rotation);
    EXPECT_DOUBLE_EQ(rotation, 2 * 5.026548320645075 - 2 * std::numbers::pi);
    // After many cycles the rotation still lies in [0, 2π).
    for (int cycle = 0; cycle < 1000; ++cycle) {
        rotation = SpinnerCycle::nextRotation(rotation);
        ASSERT_GE(rotation, 0);
        ASSERT_LT(rotation, 2 * std::numbers::pi);
    }
}

TEST(ProgressIndicatorTest, BuildsOnceSizedAndCyclesOnlyWhileRunning) {
    farlink::test::qtApplication();
    QWidget window;
    auto* spinner = new NoxaProgressIndicatorView(&window);
    // At zero size no arc exists, even after a corner radius is set.
    spinner->resize(0, 0);
    spinner->setCornerRadius(4);
    EXPECT_FALSE(spinner->arc().has_value());
    spinner->resize(40, 40);
    spinner->setStrokeWidth(-1);  // unchanged: nothing rebuilt
    EXPECT_FALSE(spinner->arc().has_value());
    // A colour change on a sized spinner builds the arc for 40 points: radius 15 and line width 3.
    spinner->setSpinnerColor(Qt::blue);
    ASSERT_TRUE(spinner->arc().has_value());
    EXPECT_EQ(spinner->arc()->radius, 15);
    EXPECT_EQ(spinner->arc()->lineWidth, 3);
    window.show();

    spinner->stopAnimation();  // not running: nothing changes
    EXPECT_FALSE(spinner->isAnimating());
    // Advancing a spinner that is not running leaves its rotation at 0.
    spinner->advanceAnimation(2);
    EXPECT_EQ(spinner->rotation(), 0);

    spinner->startAnimation();
    // A second start is harmless, and the spinner keeps animating.
    spinner->startAnimation();
    EXPECT_TRUE(spinner->isAnimating());
    // 1.0 s is still inside the first 1.5-second cycle, so the rotation is still 0. Another 0.6 s
    // reaches 1.6 s: one turn is added and 0.1 s of the new cycle remains.
    spinner->advanceAnimation(1.0);
    EXPECT_EQ(spinner->rotation(), 0);
    EXPECT_FALSE(spinner->grab().isNull());
    spinner->advanceAnimation(0.6);
    EXPECT_DOUBLE_EQ(spinner->rotation(), SpinnerCycle::kTurnPerCycle);
    EXPECT_NEAR(spinner->cycleTime(), 0.1, 1e-9);

    spinner->stopAnimation();
    // Stopping resets the rotation, and later advances do nothing.
    EXPECT_EQ(spinner->rotation(), 0);
    spinner->advanceAnimation(3);
    EXPECT_EQ(spinner->rotation(), 0);
}

TEST(ProgressIndicatorTest, FramesFollowTheInstalledClock) {
    farlink::test::qtApplication();
    auto clock = std::make_shared<platform::FakeClock>();
    platform::Clock::setShared(clock);
    NoxaProgressIndicatorView spinner;
    spinner.resize(40, 40);
    spinner.startAnimation();
    // With the fake clock moved on by 1.6 s, pumping events until the rotation moves shows that
    // frames read time from the shared clock. The cycle time is 0.1 s, as above.
    clock->advance(std::chrono::milliseconds(1600));
    EXPECT_TRUE(farlink::test::pumpUntil([&] { return spinner.rotation() > 0; }));
    EXPECT_NEAR(spinner.cycleTime(), 0.1, 1e-9);
    spinner.stopAnimation();
    // Removes the fake clock so later tests do not see it.
    platform::Clock::setShared(nullptr);
}

}  // namespace
