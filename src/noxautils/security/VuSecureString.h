#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "noxautils/security/VuRC4.h"

namespace noxa {

// A text protected under a key, in the byte layouts that the remote agent,
// the console and stored settings share (all integers little-endian; n is
// the count of UTF-16 code units of the prepared text):
//
// cipher 0, RC4, 8 + 2n bytes, enciphered whole by one RC4 call:
//   [n: u32][VuCRC32 of all bytes with this field 0: u32][text: UTF-16LE]
// ciphers 1 and 2, AES-256 in the library's counter mode, 52 + w*n bytes:
//   [HMAC-SHA256 of bytes 32..end: 32][counter block: 16 bytes, each
//   0..254][n: u32][text enciphered: Windows-1252 (w = 1) or UTF-16LE (w = 2)]
//   the AES and HMAC key being the SHA-256 of the key bytes given.
//
// "Answer mode" 0 appends one U+0000 to the text before protecting it; any
// other mode protects the text as it is. Loading drops that last character
// again (cipher 1: stops at the first zero byte), so it reads texts
// protected in answer mode 0; the remote agent reads the others.
//
// An object serves one use: protect one text, or load one buffer. A cipher-0
// object's RC4 state runs on from call to call, as the peer's does.
// Thread safety: one thread or serial queue at a time.
class VuSecureString {
public:
    static constexpr int kCipherRC4 = 0;
    static constexpr int kCipherAES = 1;         // one byte per character
    static constexpr int kCipherAESUnicode = 2;  // two bytes per character

    // No cipher: protecting and loading fail.
    VuSecureString() = default;
    // (initWithKey) Cipher 0 keys RC4 with the bytes (1 to 256 of them);
    // ciphers 1 and 2 take the SHA-256 of the bytes (any count) as key. Any
    // other cipher, or an RC4 key of another length, leaves no cipher.
    VuSecureString(ByteView key, int cipher);
    ~VuSecureString();
    VuSecureString(const VuSecureString&) = delete;
    VuSecureString& operator=(const VuSecureString&) = delete;

    // Protects the UTF-8 text, replacing any earlier buffer and text. False,
    // with an error line and no buffer, when there is no cipher or the text
    // cannot be encoded (cipher 1: a character outside Windows-1252).
    bool SaveToString(std::string_view text, int answerMode);
    // The protected buffer and its base64 form (each trailing "=" written as
    // "-"); empty when nothing is protected.
    ByteView GetSecureText() const { return SecureText; }
    std::string GetSecureTextBase64() const;

    // Reads a protected buffer; true and the text set when it checks out,
    // else false with the failure's log line and the empty text.
    bool LoadFromBuffer(ByteView buffer);
    // The same for its base64 text (either padding form); false when the
    // text is not base64.
    bool LoadFromBase64(std::string_view text);
    // The UTF-8 text of the last successful load; empty otherwise.
    const std::string& GetText() const { return Text; }

    // Fills the buffer with bytes each uniform in 0..maximum-1. False when
    // maximum is outside 1..256 or the random generator fails.
    static bool GenerateRandom(std::span<uint8_t> buffer, uint32_t maximum);

private:
    static constexpr int kNoCipher = -1;

    // Wipes and drops the text and the protected buffer.
    void clear();
    bool loadRC4(std::span<uint8_t> work);
    bool loadAES(ByteView buffer);
    // Sets the loaded text; false, with an error line, for none.
    bool takeText(std::optional<std::string> text);

    std::unique_ptr<VuRC4> StrRC4;
    std::array<uint8_t, 32> Key{};
    int CipherType = kNoCipher;
    std::string Text;
    Bytes SecureText;
};

}  // namespace noxa
