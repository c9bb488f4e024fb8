#pragma once

#include "viewer/screen/MonitorsModel.h"

namespace viewer {

// The technician's screens as Qt sees them, primary screen included, in
// Qt's screen order.
//
// Threads: main thread only (Qt's screen list); other threads get an empty
// list.
class QtLocalScreens final : public LocalScreens {
public:
    std::vector<LocalScreen> screens() override;
};

}  // namespace viewer
