/*
 * Handles packet 368. create registers the receiver under "provider_status" for its one route;
 * each packet is searched for a loaded or an unloaded tag, recorded as a session event while the
 * session still lives, and reduced to an active flag posted to the delegate on the main queue.
 */
#include "viewer/vault/ProviderStatusReceiver.h"

#include <string>
#include <string_view>

#include "noxautils/log/Log.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/MainQueue.h"
#include "viewer/feature/SessionEventCodes.h"

namespace viewer {

std::shared_ptr<ProviderStatusReceiver> ProviderStatusReceiver::create(PacketRegistry& registry,
                                                                       std::weak_ptr<PacketSender> session,
                                                                       std::weak_ptr<ProviderStatusDelegate> delegate,
                                                                       std::function<bool()> isVaultDisabled) {
    auto receiver =
        std::make_shared<ProviderStatusReceiver>(std::move(session), std::move(delegate), std::move(isVaultDisabled));
    registry.registerPackets("provider_status", kRoutes, receiver);
    return receiver;
}

void ProviderStatusReceiver::receivePacket(uint32_t, noxa::ByteView data) {
    // The tags sought are ASCII, so the Windows-1252 text is searched as it is.
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    std::string ignored;
    // "loaded" is checked first, so a text holding both tags counts as loaded; the found value
    // itself is not used.
    const bool loaded = noxa::VuSimpleXML::FindVariableString(text, "loaded", ignored, "", false);
    const auto session = session_.lock();
    if (loaded) {
        if (session) session->addSessionEvent(SessionEventCodes::PASSWORD_PROVIDER_LOADED, "", 0);
    } else if (noxa::VuSimpleXML::FindVariableString(text, "unloaded", ignored, "", false)) {
        if (session) session->addSessionEvent(SessionEventCodes::PASSWORD_PROVIDER_UNLOADED, "", 0);
    }
    // A packet with neither tag still reports inactive; the delegate hears on every packet, not
    // only on a change.
    const bool active = loaded && !(isVaultDisabled_ && isVaultDisabled_());
    noxa::log::info("VuConnection::ProcessSessionPacket - Provider is active: {:d}", active);
    // Only the weak delegate is captured; if it is gone by the time the main queue runs, nothing
    // is told.
    platform::MainQueue::shared().async([delegate = delegate_, active] {
        if (const auto d = delegate.lock()) d->didProviderStatusChanged(active);
    });
}

}  // namespace viewer
