#pragma once

#include "noxautils/webqt/WebWindow.h"

namespace console {

using NoxaWebWindowDelegate = noxa::WebWindowDelegate;

// The console's web window (chat pages and the like): the shared one,
// logging under the console's own name. Callers make it, set the base
// address, user data and delegate, then show its window.
class NoxaWebWindow final : public noxa::WebWindow {
public:
    NoxaWebWindow() : WebWindow("NoxaWebWindow") {}
};

}  // namespace console
