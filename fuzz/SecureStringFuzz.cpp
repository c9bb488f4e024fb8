// Protected texts from peers: the agent's protected login texts in their
// three ciphers (RC4 with a checksum, AES counter mode with an HMAC, one or
// two bytes a character), as buffers and as base64, and the back end's
// protected server passwords. A text that loads must come back the same
// after protecting it again.
//
// Input: a byte choosing the reader (bits 0-1: RC4, AES, AES UTF-16 or the
// back end's form; bit 2: base64 text instead of a buffer; bit 3: make the
// buffer's checksum or HMAC right first, so that the fuzzer reaches the
// counts and texts behind it), then the protected bytes.

#include "FuzzTarget.h"
#include "noxautils/ByteOrder.h"
#include "noxautils/security/Digest.h"
#include "noxautils/security/HMac_Sh256.h"
#include "noxautils/security/PHPSecureString.h"
#include "noxautils/security/VuCRC32.h"
#include "noxautils/security/VuRC4.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/Hex.h"

namespace {

using noxa::ByteView;
using noxa::Bytes;
using noxa::VuSecureString;

constexpr std::string_view kKey = "0123456789abcdef0123456789ABCDEF";
constexpr std::string_view kBackEndKey = "smp-key-U-1";
constexpr int kBackEnd = 3;
constexpr uint8_t kBase64 = 4;
constexpr uint8_t kFixUp = 8;

// Makes a protected buffer's checksum (RC4) or HMAC (AES) match its bytes.
void fixUp(Bytes& buffer, int cipher) {
    if (cipher == VuSecureString::kCipherRC4) {
        if (buffer.size() < 8) return;
        auto plain = noxa::VuRC4::initWithKeyBuf(noxa::bytesOf(kKey))->encryptData(buffer);
        noxa::storeLE32(plain.data() + 4, 0);
        noxa::storeLE32(plain.data() + 4, noxa::VuCRC32::CRC32(plain));
        buffer = noxa::VuRC4::initWithKeyBuf(noxa::bytesOf(kKey))->encryptData(plain);
        return;
    }
    if (buffer.size() < 52) return;
    const uint64_t width = cipher == VuSecureString::kCipherAES ? 1 : 2;
    const uint64_t signedSize = std::min<uint64_t>(20 + width * noxa::loadLE32(buffer.data() + 48), buffer.size() - 32);
    const auto key = noxa::sha256(noxa::bytesOf(kKey));
    noxa::HmacSha256(*key).compute({ByteView(buffer).subspan(32, signedSize)}, std::span(buffer).first<32>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t choice = input.byte();
    const int cipher = choice & 3;
    Bytes bytes(input.rest().begin(), input.rest().end());
    const auto rest = fuzz::textOf(bytes);

    if (cipher == kBackEnd) {
        noxa::PHPSecureString(std::string(kBackEndKey)).DecryptString(rest);
        return 0;
    }
    VuSecureString secure(noxa::bytesOf(kKey), cipher);
    bool loaded = false;
    if (choice & kBase64) {
        loaded = secure.LoadFromBase64(rest);
    } else {
        if (choice & kFixUp) fixUp(bytes, cipher);
        loaded = secure.LoadFromBuffer(bytes);
    }
    if (!loaded) {
        fuzz::check(secure.GetText().empty(), "a refused buffer left a text");
        return 0;
    }
    VuSecureString again(noxa::bytesOf(kKey), cipher);
    fuzz::check(again.SaveToString(secure.GetText(), 0), "a loaded text could not be protected again");
    VuSecureString reread(noxa::bytesOf(kKey), cipher);
    fuzz::check(reread.LoadFromBuffer(again.GetSecureText()) && reread.GetText() == secure.GetText(),
                "a loaded text changed on its way around");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    std::vector<fuzz::Seed> result;
    const char* names[] = {"rc4", "aes", "aes-unicode"};
    for (int cipher = 0; cipher < 3; ++cipher) {
        for (int mode : {0, 2}) {
            VuSecureString secure(noxa::bytesOf(kKey), cipher);
            secure.SaveToString(cipher == VuSecureString::kCipherAES ? "Ren\u00e9 <seed> \u20ac" : "Ren\u00e9 \U0001F600 seed", mode);
            const std::string name = std::string(names[cipher]) + "-mode-" + std::to_string(mode);
            fuzz::Records buffer;
            buffer.byte(uint8_t(cipher)).bytes(secure.GetSecureText());
            result.push_back({name, buffer.take()});
            fuzz::Records text;
            text.byte(uint8_t(cipher | kBase64)).text(secure.GetSecureTextBase64());
            result.push_back({name + "-base64", text.take()});
        }
    }
    // The back end's form: RC4 over 8 characters nobody reads, the Adler-32
    // of the payload in hex and the payload.
    const std::string payload = "server-passw\u00f6rd";
    Bytes checksum(4);
    noxa::storeBE32(checksum.data(), noxa::PHPSecureString::adler32(noxa::bytesOf(payload)));
    const std::string plain = "ABCDEFGH" + noxa::lowercaseHexString(checksum) + payload;
    const Bytes sealed = noxa::VuRC4::initWithKeyBuf(noxa::bytesOf(kBackEndKey))->encryptData(noxa::bytesOf(plain));
    fuzz::Records backEnd;
    backEnd.byte(kBackEnd).text(noxa::base64Encode(sealed, noxa::Base64Padding::Dash));
    result.push_back({"back-end-password", backEnd.take()});
    return result;
}
