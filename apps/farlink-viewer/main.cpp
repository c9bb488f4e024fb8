// The viewer: connects to one remote computer's agent and runs one session.

#include "viewer/app/launch/ViewerApplication.h"
#include "viewer/voipui/QtVoipAudio.h"
#include "viewer/webui/SurveyWebWindow.h"

int main(int argc, char* argv[]) {
    viewer::installSurveyWebWindow();
    viewer::installQtVoipAudio();
    return viewer::runViewerApplication(argc, argv);
}
