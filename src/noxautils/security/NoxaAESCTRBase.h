#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "noxautils/Bytes.h"
#include "noxautils/security/HMac_Sh256.h"
#include "noxautils/security/NoxaAES.h"
#include "noxautils/security/SecretBytes.h"

namespace noxa {

// AES in the library's counter mode, optionally signing the stream with
// HMAC-SHA256. Two rules differ from textbook CTR and are shared with the
// remote agent: keystream block k of the object's life is the encipherment
// of the initial block with k (32-bit little-endian) XORed into its bytes
// 0 to 3, and the unused rest of a call's last keystream block is thrown
// away, so where calls are cut matters. One object serves one direction of
// one stream.
//
// Thread safety: one thread or serial queue at a time.
class NoxaAESCTRBase {
public:
    static constexpr size_t kSignatureSize = HmacSha256::kSize;

    virtual ~NoxaAESCTRBase();
    NoxaAESCTRBase(const NoxaAESCTRBase&) = delete;
    NoxaAESCTRBase& operator=(const NoxaAESCTRBase&) = delete;

    // The counter-mode transformation, the same in both directions. `output`
    // holds at least as many bytes as `input`; both may be the same buffer.
    void processData(ByteView input, std::span<uint8_t> output);
    // Rebuilds the AES schedule; the counter runs on.
    void reset();

    void setHMACKey(ByteView key);
    // Wipes and drops the HMAC key; the stream then signs with the empty key.
    void cleanHMACKey();
    ByteView HMACKey() const { return HMACKey_; }

    ByteView key() const { return AES_->key(); }
    uint32_t keySize() const { return AES_->keySize(); }
    bool signedStream() const { return signedStream_; }
    void setSignedStream(bool signedStream) { signedStream_ = signedStream; }

    // Splits key material of n bytes into the initial counter block (MD5 of
    // the first n / 4 bytes) and a 32-byte AES key (SHA-256 of the rest).
    static bool prepareKeys(ByteView material, std::span<uint8_t, 16> outMD5, std::span<uint8_t, 32> outKey);

protected:
    // `key` holds at least keySize / 8 bytes; the HMAC key starts as a copy
    // of those. Nothing, with a log line, for an unsupported key size.
    template <class Stream>
    static std::unique_ptr<Stream> make(ConstAesBlock iv, ByteView key, uint32_t keySize, bool signedStream);
    NoxaAESCTRBase(ConstAesBlock iv, std::unique_ptr<TAESEncrypt> aes, bool signedStream);

    // HMAC-SHA256 of `data` under the HMAC key; false when the digest fails.
    bool sign(ByteView data, std::span<uint8_t, kSignatureSize> out);

private:
    std::array<uint8_t, 16> IV_;
    // Keystream blocks produced so far; the next one enciphers the IV with
    // this count XORed into its first four bytes.
    uint32_t fCounter_ = 0;
    std::unique_ptr<TAESEncrypt> AES_;
    SecretBytes HMACKey_;
    std::optional<HmacSha256> hmac_;
    bool signedStream_;
};

class TAESCTREncrypt : public NoxaAESCTRBase {
public:
    static std::unique_ptr<TAESCTREncrypt> initWithData(ConstAesBlock iv, ByteView key, uint32_t keySize,
                                                        bool signedStream);

    // The cipher text, followed on a signed stream by the HMAC of the
    // cipher text. Nothing when the HMAC fails.
    std::optional<Bytes> encryptData(Bytes data);

private:
    using NoxaAESCTRBase::NoxaAESCTRBase;
    friend class NoxaAESCTRBase;
};

class TAESCTRDecrypt : public NoxaAESCTRBase {
public:
    static std::unique_ptr<TAESCTRDecrypt> initWithData(ConstAesBlock iv, ByteView key, uint32_t keySize,
                                                        bool signedStream);

    // The plain text. On a signed stream the last 32 bytes are the HMAC of
    // the rest; nothing when they are missing or differ, and then nothing
    // is deciphered and the counter does not move.
    std::optional<Bytes> decryptData(Bytes data);

private:
    using NoxaAESCTRBase::NoxaAESCTRBase;
    friend class NoxaAESCTRBase;
};

}  // namespace noxa
