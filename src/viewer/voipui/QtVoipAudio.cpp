/*
 * Registers a factory that makes a `QtAudioBackend`, so voice calls get their sound system from Qt
 * Multimedia.
 */
#include "viewer/voipui/QtVoipAudio.h"

#include "platform/qt/QtAudioBackend.h"
#include "viewer/voipui/VoipCallFeature.h"

namespace viewer {

void installQtVoipAudio() {
    installVoipAudioBackend([] { return std::make_shared<platform::QtAudioBackend>(); });
}

}  // namespace viewer
