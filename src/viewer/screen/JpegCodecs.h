#pragma once

#include "noxautils/Bytes.h"
#include "viewer/screen/PixelCodecs.h"

namespace viewer {

// A TurboJPEG decompressor, made on first use and kept for the blocks of
// one decoder: making one per block costs more than decoding a small tile.
// TurboJPEG leaves it ready for the next picture after a failed one.
//
// Threads: one thread at a time.
class JpegDecompressor {
public:
    JpegDecompressor() = default;
    ~JpegDecompressor();
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;

    // Whether `jpeg`'s header names a picture of exactly `width` × `height`,
    // which a decode then covers pixel for pixel.
    bool hasSize(noxa::ByteView jpeg, uint32_t width, uint32_t height);
    // The TurboJPEG handle; none when TurboJPEG cannot make one (logged).
    void* handle();

private:
    void* handle_ = nullptr;
};

// JPEG-coded blocks through TurboJPEG, with accurate DCT. The JPEG is an
// ordinary top-down picture: it is decoded bottom-up, so that its first row
// lands in the block's top row (row height - 1). Each answers whether
// TurboJPEG decoded it; a failure is logged with TurboJPEG's reason. An
// empty block decodes nothing and answers false. Without `decompressor` a
// decompressor is made for the call.

// Full colour, straight into the block. On failure the block may hold part
// of the picture: the caller restores what it needs.
bool DecodeFullTurboJPEG_RGB32(noxa::ByteView jpeg, PixelBlock block, JpegDecompressor* decompressor = nullptr);
// Full colour, top-down into `width` × `height` pixels of a larger picture
// whose rows are `pitch` bytes apart (a region of the frame buffer), with no
// copy in between. On failure the region may hold part of the picture.
bool DecodeTurboJPEG_RGB32Into(noxa::ByteView jpeg, uint8_t* top, size_t pitch, uint32_t width, uint32_t height,
                               JpegDecompressor& decompressor);
// Through an RGB picture converted on the way; on failure the block is left
// as it was. Channels are cut to their top bits: 5 bits (channel AND 0xF8)
// for RGB15 and grey; 4 bits (AND 0xF0) for RGB12; 3, 3 and 2 bits, expanded
// back to 8 bits, for 3-3-2.
bool DecodeFullTurboJPEG_RGB15(noxa::ByteView jpeg, PixelBlock block, JpegDecompressor* decompressor = nullptr);
bool DecodeFullTurboJPEG_Gray(noxa::ByteView jpeg, PixelBlock block, JpegDecompressor* decompressor = nullptr);
bool DecodeFullTurboJPEG_332(noxa::ByteView jpeg, PixelBlock block, JpegDecompressor* decompressor = nullptr);
bool DecodeFullTurboJPEG_RGB12(noxa::ByteView jpeg, PixelBlock block, JpegDecompressor* decompressor = nullptr);

}  // namespace viewer
