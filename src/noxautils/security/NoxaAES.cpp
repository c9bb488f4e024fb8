/*
 * Provides a table-driven AES core whose S-boxes and round tables are computed at compile time. It
 * expands keys both for encryption and for the equivalent inverse cipher. NoxaAES copies the key,
 * expands it for its one fixed direction in reset(), and, when the processor has AES instructions,
 * also writes the schedule out as bytes for the hardware kernels. processBlocks then uses either
 * the table core or the hardware kernels. TAESEncrypt and TAESDecrypt only fix the direction.
 */
#include "noxautils/security/NoxaAES.h"

#include <algorithm>

#include <openssl/crypto.h>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/AesHardware.h"

namespace noxa {

namespace {

// The standard AES tables, derived at compile time from the field
// arithmetic of GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.

constexpr uint8_t xtime(uint8_t a) { return uint8_t((a << 1) ^ ((a & 0x80) ? 0x1B : 0)); }

// Shift-and-add multiplication: each set bit of b XORs in the current a, and a is doubled by xtime
// each step. For example, gfMul(0x57, 0x13) is 0xFE.
constexpr uint8_t gfMul(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    for (; b != 0; b >>= 1, a = xtime(a)) {
        if (b & 1) product ^= a;
    }
    return product;
}

constexpr uint8_t rotl8(uint8_t v, int n) { return uint8_t((v << n) | (v >> (8 - n))); }
// The n == 0 case is separate because shifting a uint32_t by 32 is undefined.
constexpr uint32_t rotr32(uint32_t v, int n) { return n == 0 ? v : (v >> n) | (v << (32 - n)); }

struct Tables {
    std::array<uint8_t, 256> sbox{};
    std::array<uint8_t, 256> inverseSbox{};
    // Round tables: te[k] / td[k] give one state byte's contribution to its
    // column after SubBytes and MixColumns (InvSubBytes and InvMixColumns),
    // for a byte in row k.
    std::array<std::array<uint32_t, 256>, 4> te{};
    std::array<std::array<uint32_t, 256>, 4> td{};
    // Ten constants cover the largest use: AES-128 reaches index 9, AES-192 index 7, and AES-256
    // index 6.
    std::array<uint32_t, 10> rcon{};
};

constexpr Tables makeTables() {
    Tables t;
    // The powers of the generator 3 run through every non-zero element once,
    // so the inverse of 3^k is 3^(255-k). Found this way, the inverses take a
    // few thousand steps of compile-time evaluation instead of millions.
    std::array<uint8_t, 255> power{};
    // logarithm[0] is never used, because x == 0 is handled apart below.
    std::array<uint8_t, 256> logarithm{};
    uint8_t p = 1;
    for (int k = 0; k < 255; ++k) {
        power[k] = p;
        logarithm[p] = uint8_t(k);
        p = gfMul(p, 3);
    }
    for (int x = 0; x < 256; ++x) {
        // The % 255 maps k = 0 back to index 0. For x = 1, the log is 0, so the inverse is
        // power[0] = 1.
        const uint8_t inverse = x == 0 ? 0 : power[(255 - logarithm[x]) % 255];
        // The affine step of the S-box; for x = 0, the inverse is 0 and the S-box value is 0x63.
        const uint8_t s = inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3) ^ rotl8(inverse, 4) ^ 0x63;
        t.sbox[x] = s;
        t.inverseSbox[s] = uint8_t(x);
    }
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = t.sbox[x];
        const uint8_t i = t.inverseSbox[x];
        // From the high byte down, e is 2s, s, s, 3s, the MixColumns column for a row-0 byte; d
        // uses 14, 9, 13, 11. Rotating right by 8k moves the column to row k.
        const uint32_t e = uint32_t(gfMul(s, 2)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | gfMul(s, 3);
        const uint32_t d = uint32_t(gfMul(i, 14)) << 24 | uint32_t(gfMul(i, 9)) << 16 | uint32_t(gfMul(i, 13)) << 8 |
                           gfMul(i, 11);
        for (int k = 0; k < 4; ++k) {
            t.te[k][x] = rotr32(e, 8 * k);
            t.td[k][x] = rotr32(d, 8 * k);
        }
    }
    uint8_t r = 1;
    for (auto& word : t.rcon) {
        // The constant sits in the top byte: 01, 02, 04 through 80, then 1B and 36.
        word = uint32_t(r) << 24;
        r = xtime(r);
    }
    return t;
}

constexpr Tables kTables = makeTables();

constexpr uint32_t subWord(uint32_t w) {
    const auto& s = kTables.sbox;
    return uint32_t(s[w >> 24]) << 24 | uint32_t(s[(w >> 16) & 0xFF]) << 16 | uint32_t(s[(w >> 8) & 0xFF]) << 8 |
           s[w & 0xFF];
}

// Any other size gives 0, which callers read as unsupported.
int roundsFor(uint32_t keyBits) {
    switch (keyBits) {
        case 128: return 10;
        case 192: return 12;
        case 256: return 14;
        default: return 0;
    }
}

// One block in one direction. Row r of column c comes from column c + r
// after ShiftRows and from column c - r after InvShiftRows.
template <bool Encrypt>
void cryptBlock(const TAESContext& context, const uint8_t* input, uint8_t* output) {
    // The shifts for rows 1 and 3 swap between the two directions, while row 2 shifts by 2 either
    // way.
    constexpr int shift1 = Encrypt ? 1 : 3;
    constexpr int shift3 = Encrypt ? 3 : 1;
    const auto& table = Encrypt ? kTables.te : kTables.td;
    const auto& box = Encrypt ? kTables.sbox : kTables.inverseSbox;
    const uint32_t* rk = context.rk.data();
    uint32_t s[4];
    uint32_t t[4];
    // Columns are read big-endian and XORed with the first round key.
    for (int c = 0; c < 4; ++c) s[c] = loadBE32(input + 4 * c) ^ rk[c];
    // nr - 1 rounds use the combined tables; the last round below skips MixColumns and uses the
    // plain box.
    for (int r = 1; r < context.nr; ++r) {
        rk += 4;
        for (int c = 0; c < 4; ++c) {
            t[c] = table[0][s[c] >> 24] ^ table[1][(s[(c + shift1) & 3] >> 16) & 0xFF] ^
                   table[2][(s[(c + 2) & 3] >> 8) & 0xFF] ^ table[3][s[(c + shift3) & 3] & 0xFF] ^ rk[c];
        }
        std::copy(t, t + 4, s);
    }
    rk += 4;
    for (int c = 0; c < 4; ++c) {
        const uint32_t w = uint32_t(box[s[c] >> 24]) << 24 | uint32_t(box[(s[(c + shift1) & 3] >> 16) & 0xFF]) << 16 |
                           uint32_t(box[(s[(c + 2) & 3] >> 8) & 0xFF]) << 8 | box[s[(c + shift3) & 3] & 0xFF];
        storeBE32(output + 4 * c, w ^ rk[c]);
    }
}

}  // namespace

// An unsupported size returns without touching the context.
void aesExpandEncryptKey(TAESContext& context, const uint8_t* key, uint32_t keyBits) {
    const int nr = roundsFor(keyBits);
    if (nr == 0) return;
    const int nk = static_cast<int>(keyBits / 32);
    const int words = 4 * (nr + 1);
    auto& w = context.rk;
    for (int i = 0; i < nk; ++i) w[i] = loadBE32(key + 4 * i);
    for (int i = nk; i < words; ++i) {
        uint32_t temp = w[i - 1];
        // Every nk-th word takes RotWord, SubWord and a round constant. For AES-128 at i = 4, w[3]
        // is rotated, substituted and XORed with rcon[0] = 0x01000000. Only 256-bit keys also
        // substitute at i % nk == 4.
        if (i % nk == 0) {
            temp = subWord((temp << 8) | (temp >> 24)) ^ kTables.rcon[i / nk - 1];
        } else if (nk > 6 && i % nk == 4) {
            temp = subWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
    context.nr = nr;
}

void aesExpandDecryptKey(TAESContext& context, const uint8_t* key, uint32_t keyBits) {
    TAESContext forward;
    aesExpandEncryptKey(forward, key, keyBits);
    const int nr = forward.nr;
    if (nr == 0) return;
    // The last encryption round key comes first, the inner ones follow in
    // reverse order through InvMixColumns, the first one comes last. The
    // tables give InvMixColumns of a word whose bytes pass the S-box first.
    const auto invMixColumn = [](uint32_t w) {
        // The td entries include InvSubBytes, so sending the bytes through the S-box first cancels
        // it and leaves pure InvMixColumns.
        const auto& s = kTables.sbox;
        const auto& td = kTables.td;
        return td[0][s[w >> 24]] ^ td[1][s[(w >> 16) & 0xFF]] ^ td[2][s[(w >> 8) & 0xFF]] ^ td[3][s[w & 0xFF]];
    };
    // The first and last round keys are swapped unmixed.
    for (int c = 0; c < 4; ++c) {
        context.rk[c] = forward.rk[4 * nr + c];
        context.rk[4 * nr + c] = forward.rk[c];
    }
    for (int r = 1; r < nr; ++r) {
        for (int c = 0; c < 4; ++c) context.rk[4 * r + c] = invMixColumn(forward.rk[4 * (nr - r) + c]);
    }
    context.nr = nr;
    // The forward schedule is key material and is wiped before it leaves scope.
    OPENSSL_cleanse(forward.rk.data(), sizeof forward.rk);
}

void aesCryptBlock(const TAESContext& context, int mode, ConstAesBlock input, AesBlock output) {
    // With nr at 0, the output is left unwritten.
    if (context.nr == 0) return;
    // A non-zero mode encrypts.
    if (mode) {
        cryptBlock<true>(context, input.data(), output.data());
    } else {
        cryptBlock<false>(context, input.data(), output.data());
    }
}

NoxaAES::NoxaAES(ByteView key, uint32_t keySize, int direction) : keySize_(keySize), direction_(direction) {
    // Copies keySize / 8 bytes; the factories have already checked through supportedKey that the
    // key holds that many.
    std::copy_n(key.begin(), keySize / 8, key_.begin());
    reset();
}

NoxaAES::~NoxaAES() {
    OPENSSL_cleanse(key_.data(), key_.size());
    OPENSSL_cleanse(ctx_.rk.data(), sizeof ctx_.rk);
    OPENSSL_cleanse(roundKeyBytes_.data(), roundKeyBytes_.size());
}

// A longer key passes, but only its first keySize / 8 bytes are used; a 32-byte key with keySize
// 128 uses 16.
bool NoxaAES::supportedKey(ByteView key, uint32_t keySize) {
    if (roundsFor(keySize) != 0 && key.size() >= keySize / 8) return true;
    log::info("Unsupported key length...");
    return false;
}

std::unique_ptr<NoxaAES> NoxaAES::initWithKey(ByteView key, uint32_t keySize, int direction) {
    if (!supportedKey(key, keySize)) return nullptr;
    return std::unique_ptr<NoxaAES>(new NoxaAES(key, keySize, direction));
}

void NoxaAES::processBlock(ConstAesBlock input, AesBlock output) const { processBlocks(input, output); }

void NoxaAES::processBlocks(ByteView input, std::span<uint8_t> output) const {
    // Bytes past the last whole block are ignored; 40 bytes give 2 blocks and leave the last 8
    // untouched. The output must hold 16 × count bytes.
    const size_t count = input.size() / 16;
    if (!hardware_) {
        for (size_t b = 0; b < count; ++b) {
            aesCryptBlock(ctx_, direction_, input.subspan(16 * b).first<16>(), output.subspan(16 * b).first<16>());
        }
    } else if (direction_ == kDecrypt) {
        // The decrypt schedule is the equivalent inverse one, which is the order the hardware
        // decrypt rounds expect.
        aes_hardware::decryptBlocks(roundKeyBytes_.data(), ctx_.nr, input.data(), output.data(), count);
    } else {
        aes_hardware::encryptBlocks(roundKeyBytes_.data(), ctx_.nr, input.data(), output.data(), count);
    }
}

void NoxaAES::reset() {
    // reset() always re-expands from the stored key_ and checks the hardware again.
    if (direction_ == kDecrypt) {
        aesExpandDecryptKey(ctx_, key_.data(), keySize_);
    } else {
        aesExpandEncryptKey(ctx_, key_.data(), keySize_);
    }
    hardware_ = aes_hardware::available();
    if (hardware_) {
        // The schedule is written as 4 × (nr + 1) big-endian words, 240 bytes for AES-256, giving
        // the byte order that the hardware kernels load.
        for (int i = 0; i < 4 * (ctx_.nr + 1); ++i) storeBE32(roundKeyBytes_.data() + 4 * i, ctx_.rk[i]);
    }
}

// The subclass factories differ from NoxaAES::initWithKey only in fixing the direction.
std::unique_ptr<TAESEncrypt> TAESEncrypt::initWithKey(ByteView key, uint32_t keySize) {
    if (!supportedKey(key, keySize)) return nullptr;
    return std::unique_ptr<TAESEncrypt>(new TAESEncrypt(key, keySize, kEncrypt));
}

std::unique_ptr<TAESDecrypt> TAESDecrypt::initWithKey(ByteView key, uint32_t keySize) {
    if (!supportedKey(key, keySize)) return nullptr;
    return std::unique_ptr<TAESDecrypt>(new TAESDecrypt(key, keySize, kDecrypt));
}

}  // namespace noxa
