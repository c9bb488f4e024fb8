/*
 * Starts the peer's loopback agent and builds the login script it plays, whose extra session
 * information joins the voice, credential injection and remote audio offers in that order.
 */
#include "PeerAgent.h"

#include "PeerCredentialInjection.h"
#include "PeerRemoteAudio.h"
#include "PeerVoice.h"

namespace devpeer {

std::shared_ptr<fixtures::FakeAgent> listenForViewers(platform::NetworkThread& network, platform::MainQueue& main) {
    auto agent = fixtures::FakeAgent::listen(network, main);
    // A failed listen gives null, which is returned unserved, so callers must check it.
    if (agent) agent->serveSuccessiveViewers();
    return agent;
}

fixtures::FakeAgentLogin::Script agentLoginScript(bool missingAudioDriver) {
    fixtures::FakeAgentLogin::Script login;
    login.keepAliveAnswer = "<OK>";
    login.sessionInfoExtra += PeerVoice::kSessionInformation;
    login.sessionInfoExtra += PeerCredentialInjection::sessionInformation();
    login.sessionInfoExtra += PeerRemoteAudio::sessionInformation(missingAudioDriver);
    return login;
}

}  // namespace devpeer
