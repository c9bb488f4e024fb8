#pragma once

#include <memory>
#include <string>

#include "viewer/app/sessionwindow/SessionWindowFeature.h"
#include "viewer/webui/NoxaWindowManager.h"

namespace viewer {

// The mandatory survey's web window: `url` in a window of `width` x
// `height` that the technician cannot close, minimise or resize, shown in
// front; its page's reports go to `events`.
std::shared_ptr<NoxaWindowController> openSurveyWebWindow(const std::string& url, double width, double height,
                                                          SurveyWindowEvents events);

// Lets the session window open the survey in the web window above.
void installSurveyWebWindow();

}  // namespace viewer
