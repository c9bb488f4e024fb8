/*
 * Converts a UTF-8 text to and from the three protected layouts. The constructor fixes cipher and
 * key once; SaveToString encodes and seals a text into SecureText, and LoadFromBase64 or
 * LoadFromBuffer check and open a buffer into Text. Each save or load wipes both first, so only
 * the last call's result is held. Ciphers 1 and 2 verify the HMAC before deciphering anything.
 */
#include "noxautils/security/VuSecureString.h"

#include <algorithm>
#include <limits>

#include <openssl/crypto.h>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/Digest.h"
#include "noxautils/security/HMac_Sh256.h"
#include "noxautils/security/NoxaAESCTRBase.h"
#include "noxautils/security/NoxaRandomUtils.h"
#include "noxautils/security/SecretBytes.h"
#include "noxautils/security/VuCRC32.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextEncoding.h"

namespace noxa {

namespace {

// RC4 layout: count and checksum, then the text.
constexpr size_t kRC4HeaderSize = 8;
// Count in bytes 0..3, checksum in 4..7; the text follows at kRC4HeaderSize.
constexpr size_t kRC4CountOffset = 0;
constexpr size_t kRC4ChecksumOffset = 4;

// AES layout: HMAC, counter block, count, then the enciphered text. The
// HMAC covers everything after itself.
constexpr size_t kAESHmacSize = HmacSha256::kSize;
// 32 bytes of HMAC, then the 16-byte counter block at 32..47, the count at 48..51 and the text
// from 52; the 256-bit AES key is the 32-byte SHA-256 held in Key.
constexpr size_t kAESCounterOffset = 32;
constexpr size_t kAESCountOffset = 48;
constexpr size_t kAESHeaderSize = 52;
constexpr uint32_t kAESKeyBits = 256;
// Counter-block bytes are drawn from 0..254.
constexpr uint32_t kCounterByteLimit = 255;

// Bytes per character: Windows-1252 for cipher 1, UTF-16 for the others.
size_t bytesPerUnit(int cipher) { return cipher == VuSecureString::kCipherAES ? 1 : 2; }

// Overwrites the contents before emptying, so the kept allocation holds no trace of them.
void wipe(Bytes& bytes) {
    OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

void wipe(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

// The text of n UTF-16 units without the last one, the U+0000 that answer
// mode 0 appends; nullopt when they are not valid UTF-16.
std::optional<std::string> textWithoutTerminator(ByteView units, uint32_t n) {
    // n == 0 would underflow to 2^32 - 1 units, so it yields the empty text instead. Example: "A"
    // plus U+0000 is n = 2, so the first 2 bytes decode to "A". Callers guarantee units holds at
    // least 2n bytes.
    const size_t textUnits = n == 0 ? 0 : n - 1;
    return decodeText(units.first(2 * textUnits), TextEncoding::UTF16LittleEndian);
}

}  // namespace

// CipherType is set only on success, so a failed RC4 keying or SHA-256 leaves the object without a
// cipher.
VuSecureString::VuSecureString(ByteView key, int cipher) {
    if (cipher == kCipherRC4) {
        StrRC4 = VuRC4::initWithKeyBuf(key);
        if (StrRC4) CipherType = cipher;
    } else if (cipher == kCipherAES || cipher == kCipherAESUnicode) {
        const auto digest = sha256(key);
        if (!digest) return;
        Key = *digest;
        CipherType = cipher;
    }
}

VuSecureString::~VuSecureString() {
    clear();
    OPENSSL_cleanse(Key.data(), Key.size());
}

void VuSecureString::clear() {
    wipe(Text);
    wipe(SecureText);
}

bool VuSecureString::SaveToString(std::string_view text, int answerMode) {
    // Cleared first so that any failure below leaves no buffer from an earlier call.
    clear();
    if (CipherType == kNoCipher) {
        log::error("VuSecureString::SaveToString - Can't use encryption");
        return false;
    }
    std::string prepared;
    prepared.reserve(text.size() + 1);  // no reallocation leaves a copy behind
    prepared.assign(text);
    if (answerMode == 0) prepared.push_back('\0');
    const auto encoding =
        CipherType == kCipherAES ? TextEncoding::WindowsCP1252 : TextEncoding::UTF16LittleEndian;
    auto encodedText = encodeText(prepared, encoding);
    // The UTF-8 copy is wiped whether or not encoding succeeded.
    wipe(prepared);
    if (!encodedText) {
        log::error("VuSecureString::SaveToString - Text can't be encoded for cipher {}", CipherType);
        return false;
    }
    const SecretBytes encoded(std::move(*encodedText));
    // Example: "hi" in answer mode 0 is three characters, so n = 3 in 6 bytes for ciphers 0 and 2,
    // and in 3 bytes for cipher 1.
    const size_t units = encoded.size() / bytesPerUnit(CipherType);
    if (units > std::numeric_limits<uint32_t>::max()) {
        log::error("VuSecureString::SaveToString - Can't allocate memory");
        return false;
    }
    const auto n = static_cast<uint32_t>(units);

    if (CipherType == kCipherRC4) {
        // The fresh buffer is zero, so the checksum field is 0 while the CRC runs, as loadRC4
        // recomputes it; "A" in mode 0 gives 12 bytes.
        SecretBytes work(kRC4HeaderSize + encoded.size());
        storeLE32(work.data() + kRC4CountOffset, n);
        std::copy(encoded.begin(), encoded.end(), work.data() + kRC4HeaderSize);
        storeLE32(work.data() + kRC4ChecksumOffset, VuCRC32::CRC32(work));
        SecureText.resize(work.size());
        // One RC4 call over the whole buffer; a loading peer undoes it with one call of its own,
        // so the state must not have been used before.
        StrRC4->encryptDataBuf(work, SecureText);
        return true;
    }

    SecureText.assign(kAESHeaderSize + encoded.size(), 0);
    const auto counterBlock = std::span(SecureText).subspan(kAESCounterOffset).first<16>();
    // A failed random draw leaves stream empty, sealed stays false and the buffer is wiped below.
    auto stream = GenerateRandom(counterBlock, kCounterByteLimit)
                      ? TAESCTREncrypt::initWithData(counterBlock, Key, kAESKeyBits, false)
                      : nullptr;
    bool sealed = false;
    if (stream) {
        storeLE32(SecureText.data() + kAESCountOffset, n);
        stream->processData(encoded, std::span(SecureText).subspan(kAESHeaderSize));
        // Computed last because it covers the counter block, the count and the enciphered text,
        // which must all be in place.
        sealed = HmacSha256(Key).compute({ByteView(SecureText).subspan(kAESCounterOffset)},
                                         std::span(SecureText).first<kAESHmacSize>());
    }
    if (!sealed) {
        log::error("VuSecureString::SaveToString - Can't use encryption");
        wipe(SecureText);
    }
    return sealed;
}

std::string VuSecureString::GetSecureTextBase64() const { return base64Encode(SecureText, Base64Padding::Dash); }

bool VuSecureString::LoadFromBase64(std::string_view text) {
    clear();
    const auto buffer = base64Decode(text, Base64Padding::Dash);
    return buffer && LoadFromBuffer(*buffer);
}

bool VuSecureString::LoadFromBuffer(ByteView buffer) {
    clear();
    if (buffer.size() < kRC4HeaderSize) {
        log::error("VuSecureString::LoadFromBuffer - Incorrect data length");
        return false;
    }
    if (CipherType == kCipherAES || CipherType == kCipherAESUnicode) return loadAES(buffer);
    if (CipherType == kCipherRC4) {
        // RC4 deciphers by enciphering again; the copy leaves the caller's buffer untouched and is
        // wiped when it goes.
        SecretBytes work(buffer);
        StrRC4->encryptDataBuf(work, work.span());
        return loadRC4(work.span());
    }
    // Without a key nothing can be checked: a plain buffer is not taken as
    // a protected one.
    log::error("VuSecureString::LoadFromBuffer - Can't use encryption");
    return false;
}

bool VuSecureString::loadRC4(std::span<uint8_t> work) {
    const uint32_t n = loadLE32(work.data() + kRC4CountOffset);
    // In 64 bits: a count near 2^31 must not wrap to a small size.
    const uint64_t expected = kRC4HeaderSize + 2 * uint64_t{n};
    // Example: n = 2 needs exactly 12 bytes; RC4 text is always UTF-16, hence 2 bytes a unit.
    if (expected != work.size()) {
        log::info("VuSecureString::LoadFromBuffer - Size mismatch!!!!");
        log::info("VuSecureString::LoadFromBuffer - ExpectedSize: {} ActualSize: {}", expected, work.size());
        return false;
    }
    const uint32_t checksum = loadLE32(work.data() + kRC4ChecksumOffset);
    // Zeroed before recomputing because SaveToString computed the checksum with this field 0.
    storeLE32(work.data() + kRC4ChecksumOffset, 0);
    if (VuCRC32::CRC32(work) != checksum) {
        log::info("VuSecureString::LoadFromBuffer - CRC mismatch!!!!");
        return false;
    }
    return takeText(textWithoutTerminator(work.subspan(kRC4HeaderSize), n));
}

bool VuSecureString::loadAES(ByteView buffer) {
    if (buffer.size() < kAESHeaderSize) {
        log::error("VuSecureString::LoadFromBuffer - Length isn't enough!");
        return false;
    }
    const size_t width = bytesPerUnit(CipherType);
    const uint32_t n = loadLE32(buffer.data() + kAESCountOffset);
    // In 64 bits, so that no count can wrap the span past the buffer's end.
    const uint64_t textSize = width * uint64_t{n};
    // The signed part runs from the counter block to the text's end: 16 + 4 + w*n bytes.
    const uint64_t signedSize = kAESHeaderSize - kAESCounterOffset + textSize;
    std::array<uint8_t, kAESHmacSize> mac;
    // The bound is checked before the HMAC so the span stays inside the buffer; CRYPTO_memcmp
    // takes the same time wherever the bytes differ. Nothing is deciphered unless the HMAC
    // matches.
    if (kAESCounterOffset + signedSize > buffer.size() ||
        !HmacSha256(Key).compute({buffer.subspan(kAESCounterOffset, signedSize)}, mac) ||
        CRYPTO_memcmp(mac.data(), buffer.data(), mac.size()) != 0) {
        log::error("VuSecureString::LoadFromBuffer - Error: checksum mismatch!");
        return false;
    }
    // Exactly the text the count announces: trailing bytes are refused too.
    if (buffer.size() - kAESHeaderSize != textSize) {
        log::error("VuSecureString::LoadFromBuffer - Error: incorrect data size");
        return false;
    }
    const auto counterBlock = buffer.subspan(kAESCounterOffset).first<16>();
    auto stream = TAESCTRDecrypt::initWithData(counterBlock, Key, kAESKeyBits, false);
    if (!stream) {
        log::error("VuSecureString::LoadFromBuffer - Can't use encryption");
        return false;
    }
    SecretBytes plain(textSize);
    stream->processData(buffer.subspan(kAESHeaderSize), plain.span());

    if (CipherType == kCipherAESUnicode) return takeText(textWithoutTerminator(plain, n));
    // Windows-1252 gives every byte a character; the text ends at the
    // first zero byte.
    const auto end = std::find(plain.begin(), plain.end(), 0);
    return takeText(decodeText(ByteView(plain.begin(), end), TextEncoding::WindowsCP1252));
}

bool VuSecureString::takeText(std::optional<std::string> text) {
    if (!text) {
        log::error("VuSecureString::LoadFromBuffer - Text isn't valid UTF-16");
        return false;
    }
    Text = std::move(*text);
    return true;
}

bool VuSecureString::GenerateRandom(std::span<uint8_t> buffer, uint32_t maximum) {
    if (maximum == 0 || maximum > 256) return false;
    // Bytes at or above the largest multiple of `maximum` are drawn again,
    // so that every value is equally likely.
    const uint32_t limit = 256 - 256 % maximum;
    std::array<uint8_t, 64> pool;
    size_t filled = 0;
    while (filled < buffer.size()) {
        if (!NoxaRandomUtils::generateRandomBuffer(pool)) return false;
        for (size_t i = 0; i < pool.size() && filled < buffer.size(); ++i) {
            if (pool[i] < limit) buffer[filled++] = uint8_t(pool[i] % maximum);
        }
    }
    OPENSSL_cleanse(pool.data(), pool.size());
    return true;
}

}  // namespace noxa
