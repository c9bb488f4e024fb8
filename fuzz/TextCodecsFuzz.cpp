// The text codecs every peer text passes through: base64 in its three
// padding forms, the code pages and UTF forms of wire and back-end texts,
// UTF-8 checking and hex. What decodes must encode back to the same bytes.
//
// Input: a byte choosing the codec, then the bytes.

#include <array>

#include "FuzzTarget.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/Hex.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/Utf8.h"

namespace {

using noxa::Base64Padding;
using noxa::TextEncoding;

// Order matters: the choosing byte indexes these arrays directly.
constexpr std::array<Base64Padding, 3> kPaddings = {Base64Padding::Equals, Base64Padding::Dash,
                                                    Base64Padding::HelloDash};
constexpr std::array<TextEncoding, 10> kEncodings = {
    TextEncoding::ASCII,         TextEncoding::UTF8,          TextEncoding::ISOLatin1,
    TextEncoding::ISOLatin2,     TextEncoding::WindowsCP1251, TextEncoding::WindowsCP1252,
    TextEncoding::WindowsCP1253, TextEncoding::WindowsCP1254, TextEncoding::WindowsCP1250,
    TextEncoding::UTF16LittleEndian,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    // There are 3 + 10 + 2 = 15 choices: 0–2 base64, 3–12 the encodings, 13 UTF-8, 14 hex. Byte
    // 200 gives 200 mod 15 = 5, encoding index 2, ISOLatin1.
    const size_t choice = input.byte() % (kPaddings.size() + kEncodings.size() + 2);
    const noxa::ByteView bytes = input.rest();
    const std::string_view text = fuzz::textOf(bytes);

    if (choice < kPaddings.size()) {
        const Base64Padding padding = kPaddings[choice];
        // Only text that decodes is checked, and the check compares decoded bytes. Input spelled
        // differently from the encoder's own output can therefore still pass.
        if (const auto decoded = noxa::base64Decode(text, padding)) {
            const std::string encoded = noxa::base64Encode(*decoded, padding);
            fuzz::check(noxa::base64Decode(encoded, padding) == decoded, "base64 did not come back");
        }
        return 0;
    }
    if (choice < kPaddings.size() + kEncodings.size()) {
        const TextEncoding encoding = kEncodings[choice - kPaddings.size()];
        // For these encodings a successful decode must re-encode to exactly the input bytes, with
        // nothing lost or normalised.
        if (const auto decoded = noxa::decodeText(bytes, encoding)) {
            const auto encoded = noxa::encodeText(*decoded, encoding);
            fuzz::check(encoded && std::equal(encoded->begin(), encoded->end(), bytes.begin(), bytes.end()),
                        "a text did not encode back to its bytes");
        }
        // The result is discarded. This call runs on every input of this branch, whether or not it
        // decoded.
        noxa::filterSymbolsForEncoding(text, encoding);
        return 0;
    }
    if (choice == kPaddings.size() + kEncodings.size()) {
        // The strict reading is optional, while the lenient one always yields a string, dropping
        // what it cannot read.
        const auto points = noxa::utf8::decode(text);
        const std::u32string lenient = noxa::utf8::decodeDroppingInvalid(text);
        if (points) {
            // On valid UTF-8, re-encoding must reproduce the text, and the lenient reading must
            // agree with the strict one.
            fuzz::check(noxa::utf8::encode(*points) == text, "UTF-8 did not come back");
            fuzz::check(lenient == *points, "the lenient reading differs on valid UTF-8");
        }
        return 0;
    }
    // Hex is the only remaining choice, 14.
    const noxa::Bytes hex = noxa::dataWithHexString(text);
    // Whatever the characters, the output must be half the text's length rounded down: 5
    // characters give 2 bytes.
    fuzz::check(hex.size() == text.size() / 2, "one byte for every two hex characters");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    std::vector<fuzz::Seed> result;
    // The sample mixes Latin-1, the euro sign, Latin-2, Cyrillic, an emoji outside the 16-bit
    // range, and markup, so each encoding must filter out some of it.
    const std::string sample = "Ren\u00e9 \u20ac \u0160koda \u041c\u043e\u0441\u043a\u0432\u0430 \U0001F600 <tag>";
    const auto seed = [&result](std::string name, size_t choice, noxa::ByteView bytes) {
        fuzz::Records input;
        input.byte(uint8_t(choice)).bytes(bytes);
        result.push_back({std::move(name), input.take()});
    };
    // The bytes include 0x00, 0xFF and a lone 0x80, which are not valid text in most of the
    // encodings.
    const noxa::Bytes binary = {0x00, 0xFF, 0xFE, 0x10, 0x80, 0x7F, 0x41};
    for (size_t p = 0; p < kPaddings.size(); ++p) {
        seed("base64-" + std::to_string(p), p, noxa::bytesOf(noxa::base64Encode(binary, kPaddings[p])));
    }
    for (size_t e = 0; e < kEncodings.size(); ++e) {
        // The sample without the characters the encoding cannot carry.
        const std::string fitting = noxa::filterSymbolsForEncoding(sample, kEncodings[e]).value_or("plain ASCII");
        const auto encoded = noxa::encodeText(fitting, kEncodings[e]);
        // Each seed's choosing byte is 3 + e, so it lands on the same encoding in the fuzz run. If
        // encoding fails, "plain" is used.
        seed("text-" + std::to_string(e), kPaddings.size() + e, encoded.value_or(noxa::bytesCopyOf("plain")));
    }
    seed("utf8", kPaddings.size() + kEncodings.size(), noxa::bytesOf(sample));
    // The 7 binary bytes become 14 uppercase hex characters, so the seed yields 7 bytes.
    seed("hex", kPaddings.size() + kEncodings.size() + 1, noxa::bytesOf(noxa::uppercaseHexString(binary)));
    return result;
}
