/*
 * The spinner's timing. The arc's end grows with an eased curve during the first half-cycle, then
 * its start catches up during the second half. The base rotation moves on by 0.8 of a turn per
 * cycle, so each new arc starts where the last one ended.
 */
#include "viewer/widgets/SpinnerCycle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace viewer {

// The result is wrapped into 0 to 2π. For example, 5.0265 plus 5.0265 is 10.053, which wraps to
// about 3.770.
double SpinnerCycle::nextRotation(double rotation) {
    return std::fmod(rotation + kTurnPerCycle, 2 * std::numbers::pi);
}

double SpinnerCycle::easeInEaseOut(double progress) {
    // The cubic Bezier curve with control points (0.42, 0) and (0.58, 1):
    // find the curve parameter whose x is `progress`, then answer its y.
    const double x = std::clamp(progress, 0.0, 1.0);
    const auto bezier = [](double t, double p1, double p2) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    double low = 0;
    double high = 1;
    // The curve's x grows steadily with its parameter, so bisection works. Sixty halvings narrow
    // the parameter to within 2^-60.
    for (int step = 0; step < 60; ++step) {
        const double middle = (low + high) / 2;
        (bezier(middle, 0.42, 0.58) < x ? low : high) = middle;
    }
    return bezier((low + high) / 2, 0.0, 1.0);
}

// The end reaches 0.8 at the half-cycle and stays there.
double SpinnerCycle::strokeEnd(double seconds) {
    if (seconds >= kHalfCycleSeconds) return kStrokeExtent;
    return kStrokeExtent * easeInEaseOut(seconds / kHalfCycleSeconds);
}

// The start stays at 0 during the first half, then reaches 0.8 at 1.5 s, where the arc has closed
// to nothing.
double SpinnerCycle::strokeStart(double seconds) {
    if (seconds < kHalfCycleSeconds) return 0;
    return kStrokeExtent * easeInEaseOut((seconds - kHalfCycleSeconds) / kHalfCycleSeconds);
}

}  // namespace viewer
