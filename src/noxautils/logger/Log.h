#pragma once

#include <utility>

#include <spdlog/spdlog.h>

namespace noxa::log {

// The five levels of the products' logs. Every call site begins its message
// with the calling class and operation ("VuConnection::sendPacketWithType -
// ..."); the process's logger adds the time stamp (and, in the viewer, the
// process id) and decides which levels reach the file.
template <typename... Args>
void error(spdlog::format_string_t<Args...> format, Args&&... args) {
    spdlog::error(format, std::forward<Args>(args)...);
}
template <typename... Args>
void warning(spdlog::format_string_t<Args...> format, Args&&... args) {
    spdlog::warn(format, std::forward<Args>(args)...);
}
template <typename... Args>
void info(spdlog::format_string_t<Args...> format, Args&&... args) {
    spdlog::info(format, std::forward<Args>(args)...);
}
template <typename... Args>
void debug(spdlog::format_string_t<Args...> format, Args&&... args) {
    spdlog::debug(format, std::forward<Args>(args)...);
}
template <typename... Args>
void verbose(spdlog::format_string_t<Args...> format, Args&&... args) {
    spdlog::trace(format, std::forward<Args>(args)...);
}

}  // namespace noxa::log
