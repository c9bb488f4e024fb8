// The agent's password-manager provider status (packet 368), as the vault's
// receiver reads it: a Windows-1252 text with a "loaded" or "unloaded" tag.
//
// Input: the packet.

#include "FuzzTarget.h"
#include "viewer/feature/PacketRoutes.h"
#include "viewer/vault/ProviderStatusReceiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::mainQueue();  // the receiver tells its delegate there
    viewer::ProviderStatusReceiver receiver({}, {}, [] { return false; });
    receiver.receivePacket(viewer::ProviderStatusReceiver::kProviderStatusPacket, noxa::ByteView(data, size));
    fuzz::mainQueue().drain();
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    return {
        {"loaded", noxa::bytesCopyOf("<provider><loaded/></provider>")},
        {"unloaded", noxa::bytesCopyOf("<provider><unloaded>1</unloaded></provider>")},
    };
}
