#pragma once

#include <memory>

#include "viewer/admin/AdminTools.h"
#include "viewer/clipboard/ClipboardManager.h"
#include "viewer/clipboardfiles/YelmFileTransfer.h"
#include "viewer/feature/PacketRoutes.h"
#include "viewer/media/VoipSession.h"
#include "viewer/portforwarding/TunnelSession.h"
#include "viewer/remoteaudio/RemoteAudioSession.h"
#include "viewer/screen/ImageFlow.h"
#include "viewer/screen/MonitorsModel.h"
#include "viewer/screen/ScreenSession.h"
#include "viewer/sysinfo/SystemInfoChannel.h"
#include "viewer/vault/ProviderStatusReceiver.h"
#include "viewer/videochat/VideoChat.h"

namespace viewer {

class LocalScreens;
class Viewer;
class VuConnection;

// The features the hub registers with each session connection, and what it
// keeps of them for as long as that connection is the current one.
//
// Adding a feature that receives session packets: give it a member here and
// make it in `ConnectionFeatures::make`, which runs before the connection
// reads its first frame, so no packet of the feature can arrive before its
// route. Features that need the login's answer (the clipboard) are added by
// the hub once the login succeeded.
//
// Threads: made on the network thread; the hub keeps it under its lock.
struct ConnectionFeatures {
    std::shared_ptr<ProviderStatusReceiver> providerStatus;
    std::shared_ptr<TunnelSession> tunnels;
    std::shared_ptr<ScreenSession> screen;
    std::shared_ptr<ImageFlow> images;
    std::shared_ptr<MonitorsModel> monitors;
    std::shared_ptr<MonitorsSession> monitorsOwner;
    std::shared_ptr<PacketReceiver> monitorsDocument;
    std::shared_ptr<ClipboardManager> clipboard{};
    std::shared_ptr<PacketReceiver> clipboardPackets{};
    std::shared_ptr<SystemInfoChannel> systemInfo{};
    std::shared_ptr<VideoChat> videoChat{};
    // The command line and the terminal sessions.
    std::shared_ptr<AdminTools> adminTools{};
    std::shared_ptr<PacketReceiver> chatPackets{};
    // The voice call; its controller is made on the first call.
    std::shared_ptr<VoipSession> voip{};
    // Remote audio; its module is made on the first start.
    std::shared_ptr<RemoteAudioSession> remoteAudio{};

    // Makes the features of a new connection of `hub` and registers their
    // packets with it.
    // `makeVoipCall` makes the voice call's controller on the first call.
    using VoipCallMaker = std::function<std::shared_ptr<VoipCall>(std::weak_ptr<PacketSender> connection)>;
    static ConnectionFeatures make(const std::shared_ptr<Viewer>& hub, const std::shared_ptr<VuConnection>& connection,
                                   std::shared_ptr<LocalScreens> localScreens, VoipCallMaker makeVoipCall = {});
    // The shared clipboard of `hub`'s connection, made once the login said
    // whether the agent takes split clipboard packets and copies files, in
    // the mode saved for this computer (or the default one); its packets
    // registered in front of it, where the remote clipboard counts as the
    // technician's activity.
    struct ClipboardSetup {
        std::shared_ptr<LocalClipboard> localClipboard;
        std::shared_ptr<YelmFileTransferPresenter> presenter;
        bool agentSupportsCopyPaste = false;
    };
    struct Clipboard {
        std::shared_ptr<ClipboardManager> manager;
        std::shared_ptr<PacketReceiver> packets;
    };
    static Clipboard makeClipboard(const std::shared_ptr<Viewer>& hub, const std::shared_ptr<VuConnection>& connection,
                                   ClipboardSetup setup);
    // The cursor packets' receiver of `hub`, registered with `registry`.
    static std::shared_ptr<PacketReceiver> registerMouseFeedback(std::weak_ptr<Viewer> hub, PacketRegistry& registry);
};

}  // namespace viewer
