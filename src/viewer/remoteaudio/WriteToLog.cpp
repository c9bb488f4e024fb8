/*
 * Maps a numeric level onto the application's logger, testing thresholds from the highest down so
 * each level lands in exactly one band, and always returns true.
 */
#include "viewer/remoteaudio/WriteToLog.h"

#include "noxautils/log/Log.h"

namespace viewer {

bool WriteToLog(uint8_t level, std::string_view tag, std::string_view message) {
    if (level >= 48) {
        noxa::log::error("{} {}", tag, message);
    } else if (level >= 32) {
        noxa::log::debug("{} {}", tag, message);
    } else if (level >= 16) {
        noxa::log::warning("{} {}", tag, message);
    } else if (level >= 8) {
        noxa::log::info("{} {}", tag, message);
    }
    return true;
}

}  // namespace viewer
