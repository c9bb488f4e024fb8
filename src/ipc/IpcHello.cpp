// The hello exchange of a secure link: the server sends its public key and
// four salts, the client answers with its public key, and both derive the
// four keys that replace the fixed ones.

#include "ipc/CIpc.h"
#include "ipc/CLogger.h"
#include "noxautils/security/NoxaRandomUtils.h"
#include "noxautils/strings/Base64.h"

namespace ipc {

namespace {

// A client hello must begin with exactly this text; `ParseClientHello` checks the prefix.
constexpr std::string_view kClientHelloStart = "<hello/>";

// Views the bytes as text without copying; the view lives only as long as `bytes`.
std::string_view TextOf(noxa::ByteView bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

}  // namespace

std::string CIpc::EncodeBase64(noxa::ByteView bytes) {
    return noxa::base64Encode(bytes, noxa::Base64Padding::HelloDash);
}

std::vector<uint8_t> CIpc::DecodeBase64(std::string_view text) {
    auto bytes = noxa::base64Decode(text, noxa::Base64Padding::HelloDash);
    // Text that fails to decode gives an empty vector, so it looks the same as empty content.
    return bytes ? std::move(*bytes) : std::vector<uint8_t>();
}

// Takes the first occurrence of the tag and decodes its content. It still returns true when the
// content decodes to nothing; `SetPeerPublicKey` then refuses an empty point. "<pk>QUJD</pk>"
// gives the decoded bytes of "QUJD".
bool CIpc::FindAndDecode(std::string_view text, std::string_view tag, std::vector<uint8_t>& bytes) {
    const std::string opening = "<" + std::string(tag) + ">";
    const std::string closing = "</" + std::string(tag) + ">";
    const size_t start = text.find(opening);
    if (start == std::string_view::npos) {
        IPC_LOG(kError, "Starting tag '<%.*s>' not found in XML.", int(tag.size()), tag.data());
        return false;
    }
    const size_t contentStart = start + opening.size();
    // The closing tag is looked for after the opening one, so that a text
    // with the closing tag first never yields a span that runs backwards.
    const size_t end = text.find(closing, contentStart);
    if (end == std::string_view::npos) {
        IPC_LOG(kError, "Ending tag '</%.*s>' not found in XML.", int(tag.size()), tag.data());
        return false;
    }
    bytes = DecodeBase64(text.substr(contentStart, end - contentStart));
    return true;
}

std::string CIpc::FormServerHello() {
    // Each hello makes a new key pair. An empty result tells `RunHandshake` to stop.
    if (!keys_.GenerateKey()) return {};
    const std::string publicKey = keys_.GetPublicKey();
    if (publicKey.empty()) return {};
    // The hello reads <hello><pk>…</pk><r1>…</r1> up to <r4>…</r4></hello>.
    std::string hello = "<hello><pk>" + publicKey + "</pk>";

    static const char* const kNames[4] = {"local key", "local auth. key", "Remote key", "Remote auth. key"};
    std::array<std::vector<uint8_t>, 4> salts;
    for (size_t i = 0; i < 4; ++i) {
        salts[i].resize(KeyAgreement::kSaltSize);
        if (!noxa::NoxaRandomUtils::generateRandomBuffer(salts[i])) {
            IPC_LOG(kError, "Error generating %s salt.", kNames[i]);
            return {};
        }
        const std::string text = EncodeBase64(salts[i]);
        if (text.empty()) {
            IPC_LOG(kError, "Error encoding %s salt.", kNames[i]);
            return {};
        }
        // Tags run r1 to r4, following slot order.
        const std::string tag = "r" + std::to_string(i + 1);
        hello += "<" + tag + ">" + text + "</" + tag + ">";
    }
    hello += "</hello>";
    // r1 keys the server's frames, r2 signs them, r3 and r4 the client's.
    keys_.SetSalts(std::move(salts[0]), std::move(salts[1]), std::move(salts[2]), std::move(salts[3]));
    return hello;
}

bool CIpc::ParseClientHello(uint32_t type, noxa::ByteView data) {
    const std::string_view text = TextOf(data);
    std::vector<uint8_t> point;
    // Helpers answer with a client hello; anything else (another packet, a
    // second server hello) is refused rather than taken for the key.
    if (type != kHelloType || text.substr(0, kClientHelloStart.size()) != kClientHelloStart ||
        !FindAndDecode(text, "pk", point)) {
        IPC_LOG(kError, "Error parsing client's hello message.");
        return false;
    }
    // Order matters: the peer key, then the shared secret, then the four derived keys, and only
    // then the ciphers.
    if (!keys_.SetPeerPublicKey(point) || !keys_.GenSharedSecret() || !keys_.GenerateKeysAndAuths()) return false;
    // The server's local key enciphers what it sends, and its remote key deciphers what it
    // receives.
    if (!InitEncryption(out_, keys_.Key(KeyAgreement::kLocalKey)) ||
        !InitDecryption(in_, keys_.Key(KeyAgreement::kRemoteKey))) {
        return false;
    }
    // Authenticators are rebuilt only after the keys exist, so frames from here on are signed with
    // the derived keys.
    RebuildAuthenticators();
    return true;
}

std::string CIpc::FormClientHello() {
    if (!keys_.GenerateKey()) return {};
    const std::string publicKey = keys_.GetPublicKey();
    if (publicKey.empty()) return {};
    // The client sends no salts of its own; both sides use the server's.
    return std::string(kClientHelloStart) + "<pk>" + publicKey + "</pk>";
}

bool CIpc::ParseServerHello(std::string_view text) {
    std::vector<uint8_t> point, r1, r2, r3, r4;
    // A hello missing any one of the five tags fails as a whole.
    if (!FindAndDecode(text, "pk", point) || !FindAndDecode(text, "r3", r3) || !FindAndDecode(text, "r4", r4) ||
        !FindAndDecode(text, "r1", r1) || !FindAndDecode(text, "r2", r2)) {
        IPC_LOG(kError, "Corrupted or incomplete hello message.");
        return false;
    }
    // The salts are swapped: the server's r3 and r4 become the client's local salts, and r1 and r2
    // its remote ones. So each side's local key is the other side's remote key.
    keys_.SetSalts(std::move(r3), std::move(r4), std::move(r1), std::move(r2));
    if (!keys_.SetPeerPublicKey(point) || !keys_.GenSharedSecret() || !keys_.GenerateKeysAndAuths()) return false;
    // Either cipher failing stops the handshake; the four keys stay derived regardless.
    if (!InitDecryption(in_, keys_.Key(KeyAgreement::kRemoteKey)) ||
        !InitEncryption(out_, keys_.Key(KeyAgreement::kLocalKey))) {
        return false;
    }
    RebuildAuthenticators();
    return true;
}

// Skips empty reads while the link runs and decodes the first real packet with the incoming codec
// it holds. It returns false once the link has stopped.
bool CIpc::AwaitHello(std::vector<uint8_t>& data, uint32_t& type) {
    while (running_) {
        std::vector<uint8_t> packet;
        if (!ReadDirect(packet)) return false;
        if (packet.empty()) continue;
        uint32_t flags = 0;
        return DecodePacket(in_, packet, data, &type, &flags);
    }
    return false;
}

// The server speaks first, then reads the client's answer; the client reads first, answers, and
// only then derives its keys. Both hellos therefore travel under the codecs in place before the
// exchange, and each side switches only after its hello is written and the peer's is read.
bool CIpc::RunHandshake() {
    std::vector<uint8_t> answer;
    uint32_t type = 0;
    if (IsServer()) {
        const std::string hello = FormServerHello();
        if (hello.empty() || !WriteDirect(EncodePacket(out_, kHelloType, kHelloFlags, noxa::bytesOf(hello)))) {
            return false;
        }
        if (!AwaitHello(answer, type)) return false;
        return ParseClientHello(type, answer);
    }
    if (!AwaitHello(answer, type)) return false;
    const std::string hello = FormClientHello();
    if (hello.empty() || !WriteDirect(EncodePacket(out_, kHelloType, kHelloFlags, noxa::bytesOf(hello)))) {
        return false;
    }
    // The client does not check the packet type; it relies on all five tags being present.
    return ParseServerHello(TextOf(answer));
}

}  // namespace ipc
