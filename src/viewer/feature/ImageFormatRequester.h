#pragma once

#include <cstdint>

namespace viewer {

// Asks the agent for the screen in another pixel format: the session's
// monitors model sends the request with the size it keeps.
class ImageFormatRequester {
public:
    virtual ~ImageFormatRequester() = default;
    virtual void requestNewImageFormat(uint8_t format) = 0;
};

}  // namespace viewer
