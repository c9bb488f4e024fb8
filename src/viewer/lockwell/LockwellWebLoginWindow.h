#pragma once

#include <functional>
#include <memory>
#include <string>

namespace viewer {

// The web window in which the technician completes a single sign-on to the
// password-manager service. The sign-in model only opens and closes it; the
// window tells when it closed, whoever closed it.
//
// Threads: main thread only.
class LockwellWebLoginWindow {
public:
    virtual ~LockwellWebLoginWindow() = default;
    // Shows the page; `onClosed` runs once when the window closes, by the
    // user or by `close`.
    virtual void open(const std::string& url, std::function<void()> onClosed) = 0;
    virtual void close() = 0;
};

using LockwellWebLoginWindowFactory = std::function<std::shared_ptr<LockwellWebLoginWindow>()>;

}  // namespace viewer
