#pragma once

namespace viewer {

// The viewer program: the application object, the main queue and the
// network thread, with the application delegate starting the launch the
// arguments name. Answers the process's exit status.
int runViewerApplication(int argc, char* argv[]);

}  // namespace viewer
