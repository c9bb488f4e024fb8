// The viewer: connects to one remote computer's agent and runs one session.

#include "viewer/adminui/PdfJobPrinting.h"
#include "viewer/app/launch/ViewerApplication.h"
#include "viewer/lockwellui/NoxaLockwellSSOLoginWindow.h"
#include "viewer/remoteaudioui/RemoteAudioFeature.h"
#include "viewer/voipui/QtVoipAudio.h"
#include "viewer/webui/SurveyWebWindow.h"

int main(int argc, char* argv[]) {
    viewer::installSurveyWebWindow();
    viewer::installLockwellWebLoginWindow();
    viewer::installQtVoipAudio();
    viewer::installQtRemoteAudio();
    viewer::installPdfPrinting();
    return viewer::runViewerApplication(argc, argv);
}
