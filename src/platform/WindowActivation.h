#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// Which program's window the user works in, and bringing a program's
// window to the front. The desktop decides both: on X11 the window
// manager publishes its active window and the process owning it, and
// takes requests to activate another; Wayland offers neither to ordinary
// programs, so there no program is ever seen active and raising does
// nothing (logged once).
//
// Threads: main thread only; changes are reported there.
class WindowActivation {
public:
    using ActiveProcessObserver = std::function<void(std::optional<pid_t>)>;

    virtual ~WindowActivation() = default;

    // Called with the process of the active window (none: a window of no
    // known process, or none at all) whenever it changes.
    virtual void setActiveProcessObserver(ActiveProcessObserver observer) = 0;
    // Brings a window of the process to the front; false when it has none
    // or the desktop cannot do it.
    virtual bool raise(pid_t pid) = 0;

    // The desktop's implementation where one is known, else `unavailable()`.
    // Set by the program at start (`install`); `unavailable()` until then.
    static std::shared_ptr<WindowActivation> shared();
    static void install(std::shared_ptr<WindowActivation> activation);
    // Never active, never raised.
    static std::shared_ptr<WindowActivation> unavailable();
};

}  // namespace platform
