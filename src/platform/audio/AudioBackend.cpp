/*
 * Gives each AudioError a fixed readable name for log lines.
 */
#include "platform/audio/AudioBackend.h"

namespace platform {

std::string_view audioErrorName(AudioError error) {
    switch (error) {
        case AudioError::None: return "no error";
        case AudioError::BadDevice: return "bad device";
        case AudioError::UnsupportedFormat: return "unsupported format";
        case AudioError::NotRunning: return "audio system not running";
        case AudioError::Unspecified: return "unspecified audio error";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return "unknown audio error";
}

}  // namespace platform
