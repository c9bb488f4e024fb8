#pragma once

#include <cstdint>
#include <memory>

#include "platform/Clock.h"

namespace viewer {

// One decoded screen block kept in the block cache under the sequence number
// of the packet that carried it; its pixels in the block-buffer layout
// (row 0 the bottom row, 4 bytes a pixel), `blockDataLength` bytes.
//
// The pixels live as long as the block: the cache holds blocks by shared
// pointer and the decoder may still be copying a block that the agent's
// flush reply has just dropped, so a block leaving the cache is let go of,
// never emptied in place.
struct CacheImageBlock {
    uint32_t sequenceNumber = 0;
    // How often the block was reused; 0 when cached.
    uint32_t hit = 0;
    uint32_t blockDataLength = 0;
    uint32_t blockWidth = 0;
    uint32_t blockHeight = 0;
    platform::WallTime lastHit{};
    std::unique_ptr<uint8_t[]> blockData;
};

}  // namespace viewer
