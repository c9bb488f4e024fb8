/*
 * Decodes JPEG payloads into screen blocks with TurboJPEG. A `JpegDecompressor` makes its handle
 * on first use and keeps it for later calls, and `hasSize` reads only the JPEG header to compare
 * sizes. `decompress` writes a block bottom-up, its rows packed, while `DecodeTurboJPEG_RGB32Into`
 * writes top-down into the caller's rows at any pitch. The 15-bit, grey, 3-3-2 and 12-bit decoders
 * go through a temporary RGB picture and cut each channel to fewer bits. If no decompressor is
 * passed to `decompress`, one is made for that call alone.
 */
#include "viewer/screen/JpegCodecs.h"

#include <turbojpeg.h>

#include <climits>

#include "noxautils/log/Log.h"

namespace viewer {

namespace log = noxa::log;

JpegDecompressor::~JpegDecompressor() {
    if (handle_) tjDestroy(handle_);
}

// If creation fails, `handle_` stays null, so the next call tries again.
void* JpegDecompressor::handle() {
    if (!handle_) {
        handle_ = tjInitDecompress();
        if (!handle_) log::error("JpegDecompressor::handle - No decompressor -> {}", tjGetErrorStr2(nullptr));
    }
    return handle_;
}

bool JpegDecompressor::hasSize(noxa::ByteView jpeg, uint32_t width, uint32_t height) {
    void* decompressor = handle();
    int jpegWidth = 0;
    int jpegHeight = 0;
    int subsampling = 0;
    int colourspace = 0;
    // True only when the header parses and both sides match exactly, e.g. a 64×32 JPEG for a 64×32
    // block. Negative sides are refused before the cast to unsigned.
    return decompressor &&
           tjDecompressHeader3(decompressor, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &jpegWidth,
                               &jpegHeight, &subsampling, &colourspace) == 0 &&
           jpegWidth >= 0 && jpegHeight >= 0 && uint32_t(jpegWidth) == width && uint32_t(jpegHeight) == height;
}

namespace {

// Decodes `jpeg` at exactly the block's size into `destination` (`pitch`
// bytes a row). A width or height of 0 would let TurboJPEG take the JPEG's
// own size, so an empty block is never handed to it.
bool decompress(noxa::ByteView jpeg, const PixelBlock& block, uint8_t* destination, int bytesPerPixel, TJPF pixelFormat,
                const char* failure, JpegDecompressor* given) {
    // The limit of INT_MAX / 4 keeps `width * bytesPerPixel` (at most 4) within an int for
    // TurboJPEG's pitch.
    if (block.width == 0 || block.height == 0 || block.width > INT_MAX / 4 || block.height > INT_MAX) return false;
    // Used only when `given` is null; it is destroyed on return, which frees its handle.
    JpegDecompressor own;
    JpegDecompressor& decompressor = given ? *given : own;
    void* handle = decompressor.handle();
    if (!handle) return false;
    const int width = int(block.width);
    // TJFLAG_BOTTOMUP puts the picture's bottom row at row 0 of the destination, the row order of
    // the block buffer.
    if (tjDecompress2(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), destination, width,
                      width * bytesPerPixel, int(block.height), pixelFormat,
                      TJFLAG_ACCURATEDCT | TJFLAG_BOTTOMUP) != 0) {
        log::error("{} -> {}", failure, tjGetErrorStr2(handle));
        return false;
    }
    return true;
}

// Decodes through an RGB picture and converts each pixel with `convert`.
template <typename Convert>
bool decodeConverted(noxa::ByteView jpeg, PixelBlock block, JpegDecompressor* decompressor, const char* failure,
                     Convert convert) {
    if (!block.valid()) return false;
    // Three bytes a pixel: a 100×50 block takes 15000 bytes, freed on return.
    noxa::Bytes rgb(size_t(block.count()) * 3);
    if (!decompress(jpeg, block, rgb.data(), 3, TJPF_RGB, failure, decompressor)) return false;
    const uint8_t* in = rgb.data();
    uint8_t* out = block.pixels.data();
    // The output has four bytes a pixel, and alpha is set to 255 after `convert` fills the colour
    // bytes.
    for (uint64_t i = 0; i < block.count(); ++i, in += 3, out += 4) {
        convert(in, out);
        out[3] = 255;
    }
    return true;
}

}  // namespace

bool DecodeFullTurboJPEG_RGB32(noxa::ByteView jpeg, PixelBlock block, JpegDecompressor* decompressor) {
    if (!block.valid()) return false;
    // RGBA goes straight into the block buffer, with no temporary picture.
    return decompress(jpeg, block, block.pixels.data(), 4, TJPF_RGBA,
                      "DecodeFullTurboJPEG_RGB32 - RGB32 - Unable to decompress jpeg data", decompressor);
}

bool DecodeTurboJPEG_RGB32Into(noxa::ByteView jpeg, uint8_t* top, size_t pitch, uint32_t width, uint32_t height,
                               JpegDecompressor& decompressor) {
    // A pitch below `width * 4` would make rows overlap, and TurboJPEG takes the pitch as an int.
    if (width == 0 || height == 0 || width > INT_MAX / 4 || height > INT_MAX || pitch > size_t(INT_MAX) ||
        pitch < size_t(width) * 4) {
        return false;
    }
    void* handle = decompressor.handle();
    if (!handle) return false;
    // Without BOTTOMUP, `top` receives the picture's top row, and each later row lies `pitch`
    // bytes further on.
    if (tjDecompress2(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), top, int(width), int(pitch),
                      int(height), TJPF_RGBA, TJFLAG_ACCURATEDCT) != 0) {
        log::error("DecodeTurboJPEG_RGB32Into - RGB32 - Unable to decompress jpeg data -> {}", tjGetErrorStr2(handle));
        return false;
    }
    return true;
}

bool DecodeFullTurboJPEG_RGB15(noxa::ByteView jpeg, PixelBlock block, JpegDecompressor* decompressor) {
    return decodeConverted(jpeg, block, decompressor, "DecodeFullTurboJPEG_RGB15 - Unable to decompress jpeg data",
                           [](const uint8_t* in, uint8_t* out) {
                               // Keeps the top 5 bits of each channel: 0xAB becomes 0xA8.
                               out[0] = in[0] & 0xF8;
                               out[1] = in[1] & 0xF8;
                               out[2] = in[2] & 0xF8;
                           });
}

bool DecodeFullTurboJPEG_Gray(noxa::ByteView jpeg, PixelBlock block, JpegDecompressor* decompressor) {
    return decodeConverted(jpeg, block, decompressor, "DecodeFullTurboJPEG_Gray - Unable to decompress jpeg data",
                           [](const uint8_t* in, uint8_t* out) {
                               // Applies the same 5-bit cut to each of the three RGB channels.
                               out[0] = in[0] & 0xF8;
                               out[1] = in[1] & 0xF8;
                               out[2] = in[2] & 0xF8;
                           });
}

bool DecodeFullTurboJPEG_332(noxa::ByteView jpeg, PixelBlock block, JpegDecompressor* decompressor) {
    return decodeConverted(jpeg, block, decompressor, "DecodeFullTurboJPEG_332 - Unable to decompress jpeg data",
                           [](const uint8_t* in, uint8_t* out) {
                               // Keeps 3 bits of red and green and 2 of blue: red 0xE5 gives 7 to
                               // `expand3`.
                               out[0] = expand3(in[0] >> 5);
                               out[1] = expand3(in[1] >> 5);
                               out[2] = expand2(in[2] >> 6);
                           });
}

bool DecodeFullTurboJPEG_RGB12(noxa::ByteView jpeg, PixelBlock block, JpegDecompressor* decompressor) {
    return decodeConverted(jpeg, block, decompressor, "DecodeFullTurboJPEG_RGB12 - Unable to decompress jpeg data",
                           [](const uint8_t* in, uint8_t* out) {
                               // Keeps the top 4 bits of each channel: 0xAB becomes 0xA0.
                               out[0] = in[0] & 0xF0;
                               out[1] = in[1] & 0xF0;
                               out[2] = in[2] & 0xF0;
                           });
}

}  // namespace viewer
