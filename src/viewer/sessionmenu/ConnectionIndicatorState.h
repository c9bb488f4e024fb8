#pragma once

#include <array>
#include <cstdint>

namespace viewer {

// What the connectivity indicator shows: four bars, the no-connection
// image and the direct-connection image, from the number of bars it was
// given (0 to 4), whether the connection is direct and where the mouse is.
//
// The first `value` bars take the colour of that value (1 red, 2 orange,
// 3 yellow, 4 green) and the rest grey; 0 shows the no-connection image
// and four grey bars. While hovering is enabled and the mouse is over the
// indicator, all four bars take the hover colour and a value set meanwhile
// waits until the mouse leaves.
//
// Threads: main thread only, like the indicator.
class ConnectionIndicatorState {
public:
    enum class BarColor { Grey, Red, Orange, Yellow, Green, Hovered };

    struct Look {
        std::array<BarColor, 4> bars{BarColor::Grey, BarColor::Grey, BarColor::Grey, BarColor::Grey};
        bool noConnectionImage = true;
        bool p2pImage = false;
        bool operator==(const Look&) const = default;
    };

    static constexpr uint64_t kMaxValue = 4;

    // The colour of `value` bars; values above 4 count as 4.
    static BarColor colorForConnection(uint64_t value);

    // Each answers whether the look changed. `hoveringEnabled` is the
    // delegate's answer at the time (false without a delegate).
    bool setConnectionValue(uint64_t value, bool hoveringEnabled);
    bool setIsP2PConnection(bool p2p, bool hoveringEnabled);
    bool mouseEntered(bool hoveringEnabled);
    bool mouseExited(bool hoveringEnabled);

    uint64_t connectionValue() const { return connectionValue_; }
    bool isP2PConnection() const { return isP2PConnection_; }
    bool isMouseEntered() const { return isMouseEntered_; }
    const Look& look() const { return look_; }

private:
    bool showStoredValue();
    bool setLook(const Look& look);

    uint64_t connectionValue_ = 0;
    bool isP2PConnection_ = false;
    bool isMouseEntered_ = false;
    Look look_;
};

}  // namespace viewer
