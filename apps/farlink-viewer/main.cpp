// The viewer: connects to one remote computer's agent and runs one session.

#include "viewer/app/ViewerApplication.h"

int main(int argc, char* argv[]) { return viewer::runViewerApplication(argc, argv); }
