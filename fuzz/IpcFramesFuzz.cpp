// The local link's frame reader and packet decoder, over a byte stream in
// memory: whatever the stream holds, each frame is refused or read whole,
// and a read packet splits into header and data without reading past it.
//
// Input: a byte whose bit 0 asks for a secure link (signed and enciphered
// with the starting keys) and bit 1 for the reader in the client role, then
// the stream.

#include "FuzzTarget.h"
#include "MemoryIpc.h"

namespace {

using ipcfixture::MemoryIpc;

constexpr uint8_t kSecure = 1;
constexpr uint8_t kClientReads = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    MemoryIpc reader((mode & kSecure) != 0);
    if (!reader.Start((mode & kClientReads) == 0)) return 0;
    reader.Feed(input.rest());
    std::vector<uint8_t> packet;
    uint32_t type = 0, flags = 0;
    for (int frames = 0; frames < 64 && reader.ReadPacket(packet, type, flags); ++frames) {
        fuzz::check(packet.size() <= ipc::kMaxPacketSize, "a packet larger than a frame may hold");
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto stream = [](const char* name, uint8_t mode) {
        MemoryIpc writer((mode & kSecure) != 0);
        writer.Start((mode & kClientReads) != 0);
        writer.WritePacket(4096, 1, noxa::bytesOf("<chat>hello</chat>"));
        writer.WritePacket(4097, 0, {});
        writer.WritePacket(0, 0, noxa::bytesOf("no header"));
        writer.WritePacket(4098, 2, std::vector<uint8_t>(40, 0x41));
        fuzz::Records input;
        input.byte(mode).bytes(writer.TakeWritten());
        return fuzz::Seed{name, input.take()};
    };
    return {
        stream("secure-to-server", kSecure),
        stream("secure-to-client", kSecure | kClientReads),
        stream("plain-to-server", 0),
        stream("plain-to-client", kClientReads),
    };
}
