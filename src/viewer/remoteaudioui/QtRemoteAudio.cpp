/*
 * Registers with RemoteAudioSession a factory that makes a new Qt Multimedia audio backend on each
 * call.
 */
#include "platform/qt/QtAudioBackend.h"
#include "viewer/remoteaudio/RemoteAudioSession.h"
#include "viewer/remoteaudioui/RemoteAudioFeature.h"

namespace viewer {

void installQtRemoteAudio() {
    RemoteAudioSession::installAudio([] { return std::make_shared<platform::QtAudioBackend>(); });
}

}  // namespace viewer
