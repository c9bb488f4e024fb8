#pragma once

#include <QImage>

#include <climits>

#include "viewer/screen/ImageFlowWindow.h"

namespace viewer {

// The session frame as a picture over its own pixels, not a copy: valid only
// while `frame` lives and is not changed. A frame is opaque whatever its
// alpha bytes hold (a new frame buffer's are 0), so the fourth byte is read
// as padding. A null picture for an empty or short frame.
inline QImage frameImage(const ScreenFrame& frame) {
    if (frame.width == 0 || frame.height == 0 || frame.width > INT_MAX / 4 || frame.height > INT_MAX ||
        frame.pixels.size() < size_t(frame.width) * frame.height * 4) {
        return {};
    }
    return QImage(frame.pixels.data(), int(frame.width), int(frame.height), int(frame.width) * 4,
                  QImage::Format_RGBX8888);
}

}  // namespace viewer
