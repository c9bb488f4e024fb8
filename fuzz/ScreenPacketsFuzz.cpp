// Screen image packets (type 1) from the agent, through one decoder that
// lives across the packets of an input, with the block cache on.
//
// Input: a first byte whose low bit asks to re-seal the packets, then a run
// of records, one packet each. A re-sealed packet gets the next sequence
// number and fresh checksums, so that mutations reach the pixel codecs
// instead of stopping at the checks; raw packets exercise the checks.

#include "FuzzTarget.h"
#include "viewer/screen/ImagePacket.h"
#include "viewer/screen/ImgDecode.h"
#include "viewer/screen/VuRLE.h"

namespace {

using noxa::Bytes;
using namespace viewer::image;

// Sizes up to the decoder's cap of 16384 a side are valid, but a frame of
// that size costs a gigabyte and a second per input: the fuzzer keeps to
// small images and spends its time in the codecs instead.
constexpr uint32_t kFuzzedSideLimit = 512;

bool small(const Header& header) {
    return header.screenWidth <= kFuzzedSideLimit && header.screenHeight <= kFuzzedSideLimit &&
           header.imageWidth <= kFuzzedSideLimit && header.imageHeight <= kFuzzedSideLimit;
}

class CachingSession final : public viewer::ImgDecodeDelegate {
public:
    void UpdateLastImageTime() override {}
    bool SupportsBitmapCache() override { return true; }
    void sendFlushPacket(Bytes) override {}
};

Header blockHeader(uint32_t sequence, uint8_t format, uint32_t width, uint32_t height, bool selfContained) {
    Header header;
    header.sequenceNumber = sequence;
    header.screenWidth = header.imageWidth = 32;
    header.screenHeight = header.imageHeight = 16;
    header.blockWidth = width;
    header.blockHeight = height;
    header.format = format;
    header.selfContained = selfContained ? 1 : 0;
    return header;
}

Bytes pattern(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t((i / 7) * 29);
    return bytes;
}

Bytes rle(size_t (*encode)(noxa::ByteView, std::span<uint8_t>), size_t (*bound)(size_t), const Bytes& input) {
    Bytes out(bound(input.size()));
    out.resize(encode(input, out));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const bool reseal = (input.byte() & 1) != 0;
    const auto session = std::make_shared<CachingSession>();
    viewer::ImgDecode decoder(session);
    uint32_t sequence = 0;
    while (!input.empty()) {
        const noxa::ByteView record = input.record();
        if (record.size() >= kHeaderSize && !small(readHeader(record.data()))) continue;
        if (reseal && record.size() >= kHeaderSize) {
            Header header = readHeader(record.data());
            header.sequenceNumber = ++sequence;
            decoder.DecodeImagePacket(makePacket(header, record.subspan(kHeaderSize)));
        } else {
            decoder.DecodeImagePacket(record);
        }
    }
    fuzz::mainQueue().drain();
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const uint32_t w = 16, h = 8, pixels = w * h;
    const Bytes raw15 = pattern(pixels * 2);
    const Bytes raw332 = pattern(pixels);
    const Bytes rgb24 = pattern(pixels * 3);
    auto stream = [](std::initializer_list<Bytes> packets) {
        Records records;
        records.byte(1);
        for (const Bytes& packet : packets) records.record(packet);
        return records.take();
    };
    Bytes sequence4(4);
    sequence4[0] = 1;  // the cached block names sequence number 1
    return {
        {"raw15-then-delta",
         stream({makePacket(blockHeader(1, kFormatRaw15, w, h, true), raw15),
                 makePacket(blockHeader(2, kFormatRaw15, w, h, false), pattern(pixels * 2 / 3))})},
        {"raw332-and-grey",
         stream({makePacket(blockHeader(1, kFormatRaw332, w, h, true), raw332),
                 makePacket(blockHeader(2, kFormatGray, w, h, true), pattern(pixels / 2))})},
        {"rle15-rle332",
         stream({makePacket(blockHeader(1, kFormatRLE15, w, h, true),
                            rle(viewer::VuRLE::RLEEncode16, viewer::VuRLE::maxEncodedSize16, raw15)),
                 makePacket(blockHeader(2, kFormatRLE332, w, h, true),
                            rle(viewer::VuRLE::RLEEncode8, viewer::VuRLE::maxEncodedSize8, raw332))})},
        {"rgb24-then-cached",
         stream({makePacket(blockHeader(1, kFormatRLE24, w, h, true), rgb24),
                 makePacket(blockHeader(2, kFormatCached, w, h, true), sequence4)})},
        {"raw-unsealed", [&] {
             Records records;
             records.byte(0);
             records.record(makePacket(blockHeader(1, kFormatRaw12, w, h, true), pattern(pixels * 3 / 2)));
             return records.take();
         }()},
    };
}
