#pragma once

#include <cstdint>

namespace viewer {

// What the call controller asks of the call window. The window moves its
// own work to the main thread, so these may be called from any thread.
class VoIPCallWindow {
public:
    virtual ~VoIPCallWindow() = default;
    // Shows the window beside the session window, with its meters running.
    virtual void ShowView() = 0;
    // Hides the window (the call may go on) and stops the meters.
    virtual void Dismiss() = 0;
    // The latest levels, 0 to 100; from the engine's threads.
    virtual void UpdateMicIndicatorLevel(int32_t level) = 0;
    virtual void UpdateSpeakerIndicatorLevel(int32_t level) = 0;
    // Tells the technician that the call's audio could not be set up.
    virtual void showCallSetupFailure() = 0;
};

}  // namespace viewer
