#pragma once

#include <memory>

#include "viewer/screen/MonitorsModel.h"

class QObject;

namespace viewer {

// The technician's screens as Qt sees them, primary screen included, in
// Qt's screen order.
//
// Qt's screen list may only be read on the main thread, but the session asks
// from the network thread: the list is kept as a snapshot, read on the main
// thread when this is made and again whenever a screen comes, goes, moves or
// becomes the primary one.
//
// Threads: `screens` from any thread; make and destroy it on the main thread.
class QtLocalScreens final : public LocalScreens {
public:
    QtLocalScreens();
    ~QtLocalScreens() override;
    QtLocalScreens(const QtLocalScreens&) = delete;
    QtLocalScreens& operator=(const QtLocalScreens&) = delete;

    std::vector<LocalScreen> screens() override;

private:
    struct Snapshot;

    const std::shared_ptr<Snapshot> snapshot_;
    // Owns the signal connections; lives on the main thread.
    std::unique_ptr<QObject> context_;
};

}  // namespace viewer
