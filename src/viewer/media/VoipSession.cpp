/*
 * Drives one session's voice call through an engine made lazily by the factory. Every entry point
 * fetches it with `engine`, and only a start, direct or through the toggle, may create it. Without
 * an engine, stops, queries and packets do nothing.
 */
#include "viewer/media/VoipSession.h"

namespace viewer {

std::shared_ptr<VoipSession> VoipSession::create(PacketRegistry& registry, EngineFactory makeEngine) {
    auto session = std::make_shared<VoipSession>(std::move(makeEngine));
    registry.registerPackets("voip", kRoutes, session);
    return session;
}

std::shared_ptr<VoipCall> VoipSession::engine(bool create) {
    // The mutex makes two first starts create one engine; the shared copy returned is used outside
    // the lock, so engine calls never hold it.
    std::lock_guard lock(mutex_);
    if (!voipProcessor && create && makeEngine_) voipProcessor = makeEngine_();
    return voipProcessor;
}

void VoipSession::StartVoIP() {
    if (const auto voip = engine(true)) voip->StartVoIP();
}

void VoipSession::StopVoIP() {
    if (const auto voip = engine(false)) voip->EndVoIP();
}

void VoipSession::HandleVoIPAction() {
    const auto voip = engine(false);
    if (!voip) {
        StartVoIP();
    } else if (voip->VoIPRunning()) {
        voip->EndVoIP();
    } else {
        voip->StartVoIP();
    }
}

void VoipSession::StopVoipEngine() {
    if (const auto voip = engine(false)) voip->StopVoip();
}

bool VoipSession::voipCallIsRunning() {
    const auto voip = engine(false);
    return voip && voip->VoIPRunning();
}

void VoipSession::receivePacket(uint32_t type, noxa::ByteView data) {
    if (const auto voip = engine(false)) voip->HandleVoipPacket(type, data);
}

}  // namespace viewer
