// The frame and packet layer of CIpc: length prefix, signature, header and
// the per-direction cipher.

#include <openssl/crypto.h>

#include "ipc/CIpc.h"
#include "ipc/CLogger.h"
#include "noxautils/ByteOrder.h"

namespace ipc {

// Sends one frame: the packet length as 4 little-endian bytes, then the packet, then on a secure
// link a signature made with the local key. A 20-byte packet goes out as 14 00 00 00 followed by
// its 20 bytes. Any failed write halts the link.
bool CIpc::WriteDirect(noxa::ByteView packet) {
    uint8_t length[4];
    noxa::storeLE32(length, uint32_t(packet.size()));
    if (!Write(noxa::ByteView(length)) || !Write(packet)) {
        IPC_LOG(kError, "IPC - Error writing data.");
        Halt();
        return false;
    }
    if (secure_) {
        std::array<uint8_t, kSignatureSize> signature;
        if (!ComputeSignature(packet, true, signature) || !Write(noxa::ByteView(signature))) {
            IPC_LOG(kError, "IPC - Error writing signature.");
            Halt();
            return false;
        }
    }
    return true;
}

// Returns true with an empty packet when nothing arrived yet, so callers poll again. A length of 0
// or one above `kMaxPacketSize` halts the link, and so does a read error.
bool CIpc::ReadDirect(std::vector<uint8_t>& packet) {
    packet.clear();
    std::vector<uint8_t> length(4);
    if (!Read(length)) {
        Halt();
        return false;
    }
    if (length.empty()) return true;

    const uint32_t size = noxa::loadLE32(length.data());
    if (size > kMaxPacketSize) {
        IPC_LOG(kError, "Wrong packet size (too big - 0x%08X) came in.", size);
        Halt();
        return false;
    }
    if (size == 0) {
        IPC_LOG(kWarning, "Packet size of 0 bytes came in - endpoint is probably dead.");
        Halt();
        return false;
    }

    // The rest of a frame whose length came: read on until it is whole,
    // unless the link stops meanwhile (a frame cut short is never handed on).
    auto readWhole = [this](std::vector<uint8_t>& bytes, size_t count) {
        for (;;) {
            bytes.assign(count, 0);
            if (!Read(bytes)) return false;
            // Empty reads in the middle of a frame are retried; empty bytes come back only once
            // the link has stopped.
            if (!bytes.empty() || !running_) return true;
        }
    };
    std::vector<uint8_t> body;
    if (!readWhole(body, size)) {
        Halt();
        return false;
    }
    // The link stopped in the middle of the frame: nothing is handed on.
    if (body.empty()) return true;

    if (secure_) {
        std::vector<uint8_t> received;
        if (!readWhole(received, kSignatureSize)) {
            Halt();
            return false;
        }
        if (received.empty()) return true;
        std::array<uint8_t, kSignatureSize> expected;
        // A frame that fails its check stops the link: the refused packet
        // was never deciphered, so every later one of this direction would
        // decipher with the wrong key stream.
        if (!ComputeSignature(body, false, expected) ||
            CRYPTO_memcmp(expected.data(), received.data(), kSignatureSize) != 0) {
            IPC_LOG(kError, "Data signature mismatch.");
            Halt();
            return false;
        }
    }
    packet = std::move(body);
    return true;
}

// A nonzero type gets a header of four little-endian words: sequence, type, data length and flags.
// Type 0 sends the data bare and leaves the sequence unchanged. Header and data are enciphered
// together, after the header is built.
std::vector<uint8_t> CIpc::EncodePacket(OutgoingCodec& codec, uint32_t type, uint32_t flags, noxa::ByteView data) {
    std::vector<uint8_t> packet;
    packet.reserve(data.size() + kPacketHeaderSize);
    if (type != 0) {
        packet.resize(kPacketHeaderSize);
        noxa::storeLE32(packet.data(), codec.sequence++);
        noxa::storeLE32(packet.data() + 4, type);
        noxa::storeLE32(packet.data() + 8, uint32_t(data.size()));
        noxa::storeLE32(packet.data() + 12, flags);
    }
    packet.insert(packet.end(), data.begin(), data.end());
    // Until `InitEncryption` has succeeded for this codec, packets go out in plain form.
    if (codec.enabled && codec.cipher) codec.cipher->Cipher(packet.data(), packet.data(), packet.size());
    return packet;
}

// The packet is deciphered in place before anything else, even when no header is wanted, so the
// key stream stays in step. With no `type` pointer the whole packet becomes the data. A packet
// shorter than a header fails. The sequence and length fields are not checked here.
bool CIpc::DecodePacket(IncomingCodec& codec, std::vector<uint8_t>& packet, std::vector<uint8_t>& data, uint32_t* type,
                        uint32_t* flags) {
    data.clear();
    if (packet.empty()) {
        if (type) *type = 0;
        return true;
    }
    if (codec.enabled && codec.cipher) codec.cipher->InvCipher(packet.data(), packet.data(), packet.size());
    if (!type) {
        data = std::move(packet);
        return true;
    }
    if (packet.size() < kPacketHeaderSize) return false;
    *type = noxa::loadLE32(packet.data() + 4);
    if (flags) *flags = noxa::loadLE32(packet.data() + 12);
    data.assign(packet.begin() + kPacketHeaderSize, packet.end());
    return true;
}

// On failure the codec is turned off. On success the new cipher replaces the old one, and its key
// stream starts again at block 0.
bool CIpc::InitEncryption(OutgoingCodec& codec, noxa::ByteView material) {
    std::string error;
    auto cipher = TAESCTREncrypt::Create(material, error);
    if (!cipher) {
        IPC_LOG(kError, "Error creating AES encrypt object: %s", error.c_str());
        codec.enabled = false;
        return false;
    }
    codec.cipher = std::move(cipher);
    codec.enabled = true;
    return true;
}

bool CIpc::InitDecryption(IncomingCodec& codec, noxa::ByteView material) {
    std::string error;
    auto cipher = TAESCTRDecrypt::Create(material, error);
    if (!cipher) {
        IPC_LOG(kError, "Error creating AES decrypt object: %s", error.c_str());
        codec.enabled = false;
        return false;
    }
    codec.cipher = std::move(cipher);
    codec.enabled = true;
    return true;
}

bool CIpc::ComputeSignature(noxa::ByteView packet, bool local, std::array<uint8_t, kSignatureSize>& signature) {
    // The local authenticator signs outgoing frames and the remote one checks incoming frames;
    // with none set, signing fails, and so does the frame.
    auto& hmac = local ? signer_ : checker_;
    return hmac && hmac->compute({packet}, signature);
}

}  // namespace ipc
