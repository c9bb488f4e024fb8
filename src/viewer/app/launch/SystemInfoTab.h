#pragma once

#include <memory>

namespace viewer {

class SystemInfoTabFeature;
class ViewerController;

// Adds the System tab to a session window: its questions about the
// session are answered from the window's controller, its exports go
// through the session's text export. Main thread, before the session
// interface is built.
std::shared_ptr<SystemInfoTabFeature> addSystemInfoTab(ViewerController& controller);

}  // namespace viewer
