#pragma once

#include <memory>

#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentLogin.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"

namespace devpeer {

// The development peer's agent on loopback. It serves one viewer session
// after another, as a real agent does: the request accepted first, then a
// device connected to from the devices tab, or the same viewer reconnecting
// after its session ended, each get a fresh login and session. One session
// is live at a time; a viewer that comes while another is connected is
// refused, so that the live session is not disturbed.
std::shared_ptr<fixtures::FakeAgent> listenForViewers(platform::NetworkThread& network, platform::MainQueue& main);

// The login the peer's agent plays with each viewer: keep-alives answered,
// voice calls, credential injection and remote audio offered (remote audio
// reporting its capture driver missing when `missingAudioDriver`).
fixtures::FakeAgentLogin::Script agentLoginScript(bool missingAudioDriver);

}  // namespace devpeer
