#pragma once

namespace viewer {

// The busy spinner's geometry and timing: an arc that grows to 80 % of a
// circle and is caught up by its tail once per 1.5 s cycle, while the
// whole turns by one radian every 0.75 s. Each new arc starts where the
// last one ended.
struct SpinnerCycle {
    // The arc's extent, as the single-precision 0.8 the layers use.
    static constexpr double kStrokeExtent = static_cast<double>(0.8F);
    static constexpr double kCycleSeconds = 1.5;
    static constexpr double kHalfCycleSeconds = 0.75;
    static constexpr double kRotationSecondsPerRadian = 0.75;
    // 0.8 of a turn.
    static constexpr double kTurnPerCycle = 5.026548320645075;
    static constexpr double kAutomaticStrokeWidth = -1;

    // Radius of the arc in a view of `width`.
    static double radius(double width) { return width * 0.5 * 0.75; }
    // Line width: the set one, or a fifth of the radius when automatic.
    static double lineWidth(double strokeWidth, double width) {
        return strokeWidth == kAutomaticStrokeWidth ? radius(width) / 5 : strokeWidth;
    }
    // The arc's angle after a finished cycle, kept within one turn.
    static double nextRotation(double rotation);
    // The ease-in-ease-out curve of the stroke animations at `progress`
    // (0..1).
    static double easeInEaseOut(double progress);
    // Start and end of the arc, as fractions of the circle, at `seconds`
    // into a cycle.
    static double strokeStart(double seconds);
    static double strokeEnd(double seconds);
    // The steady rotation of the whole after `seconds` of running.
    static double backgroundRotation(double seconds) { return seconds / kRotationSecondsPerRadian; }
};

}  // namespace viewer
