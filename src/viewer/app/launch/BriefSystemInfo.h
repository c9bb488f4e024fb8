#pragma once

#include <memory>

namespace viewer {

class BriefSystemInfoFeature;
class ViewerController;
class ViewerWindow;

// Adds the system-information button's brief panel to a session window:
// it opens under the button, shows the session's request details and saves
// them through the window's controller. Main thread, before the session
// interface is built; the chat hands it its quick dashboards.
std::shared_ptr<BriefSystemInfoFeature> addBriefSystemInfo(ViewerController& controller, ViewerWindow* window);

}  // namespace viewer
