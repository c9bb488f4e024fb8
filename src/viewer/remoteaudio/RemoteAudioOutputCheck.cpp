#include "viewer/remoteaudio/RemoteAudioOutputCheck.h"

namespace viewer {

bool RemoteAudioOutputCheck::cannotPlayAfter(const Packet& packet) {
    if (gaveUp_) return false;
    if (packet.outputRefused) {
        gaveUp_ = true;
        return true;
    }
    if (!packet.ringFull) {
        full_ = false;
        return false;
    }
    // Any pull since the ring filled means the output plays: the stretch
    // starts again.
    if (!full_ || packet.pulls != pullsWhenFull_) {
        full_ = true;
        fullSince_ = packet.now;
        pullsWhenFull_ = packet.pulls;
        return false;
    }
    if (packet.now - fullSince_ < kStallLimit) return false;
    gaveUp_ = true;
    return true;
}

RemoteAudioOutputCheck::Notice RemoteAudioOutputCheck::notice() {
    return {.message = "event_warning", .informative = "REMOTE_AUDIO_NO_OUTPUT", .button = "ok"};
}

}  // namespace viewer
