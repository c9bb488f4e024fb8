#pragma once

#include "noxautils/webqt/WebWindow.h"
#include "viewer/webui/NoxaWindowManager.h"

namespace viewer {

using NoxaWebWindowLegacyDelegate = noxa::WebWindowDelegate;

// The viewer's web window: the shared one, kept by the window manager like
// any other window controller.
class NoxaWebWindowLegacy final : public noxa::WebWindow, public NoxaWindowController {
public:
    NoxaWebWindowLegacy() : WebWindow("NoxaWebWindowLegacy") {}
    QWidget* window() override { return WebWindow::window(); }
};

}  // namespace viewer
