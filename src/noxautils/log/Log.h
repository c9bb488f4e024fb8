#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include <spdlog/spdlog.h>

namespace noxa::log {

// The process-wide level mask. Both programs keep the default: error,
// warning and info are written, debug and verbose are not.
enum Level : uint32_t { kError = 1, kWarning = 2, kInfo = 4, kDebug = 8, kVerbose = 16 };
inline std::atomic<uint32_t> levelMask{kError | kWarning | kInfo};

inline bool isEnabled(Level level) { return (levelMask.load(std::memory_order_relaxed) & level) != 0; }

// The five levels of the products' logs. Every call site begins its message
// with the calling class and operation ("VuConnection::sendPacketWithType -
// ..."); the process's logger adds the time stamp (and, in the viewer, the
// process id). A level outside the mask is dropped before anything is
// formatted.
template <typename... Args>
void error(spdlog::format_string_t<Args...> format, Args&&... args) {
    if (isEnabled(kError)) spdlog::error(format, std::forward<Args>(args)...);
}
template <typename... Args>
void warning(spdlog::format_string_t<Args...> format, Args&&... args) {
    if (isEnabled(kWarning)) spdlog::warn(format, std::forward<Args>(args)...);
}
template <typename... Args>
void info(spdlog::format_string_t<Args...> format, Args&&... args) {
    if (isEnabled(kInfo)) spdlog::info(format, std::forward<Args>(args)...);
}
template <typename... Args>
void debug(spdlog::format_string_t<Args...> format, Args&&... args) {
    if (isEnabled(kDebug)) spdlog::debug(format, std::forward<Args>(args)...);
}
template <typename... Args>
void verbose(spdlog::format_string_t<Args...> format, Args&&... args) {
    if (isEnabled(kVerbose)) spdlog::trace(format, std::forward<Args>(args)...);
}

}  // namespace noxa::log
