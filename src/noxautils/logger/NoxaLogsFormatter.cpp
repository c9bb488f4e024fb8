/*
 * Builds each log line into spdlog's buffer: the " [pid]" text is made once at construction, and
 * clones copy it. format appends stamp, pid text, blank, payload and line feed.
 */
#include "noxautils/logger/NoxaLogsFormatter.h"

#include <unistd.h>

#include <fmt/format.h>

namespace noxa {

NoxaLogsFormatter::NoxaLogsFormatter(bool logPid)
    : formatter_("yyyy/MM/dd HH:mm:ss:SSS", DateFormatter::Zone::Local),
      pid_(logPid ? fmt::format(" [{}]", getpid()) : std::string()) {}

void NoxaLogsFormatter::format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& line) {
    fmt::format_to(std::back_inserter(line), "{}{} {}\n", formatter_.format(message.time), pid_,
                   std::string_view(message.payload.data(), message.payload.size()));
}

std::unique_ptr<spdlog::formatter> NoxaLogsFormatter::clone() const {
    // The copy constructor is private, so make_unique cannot reach it and plain new is used.
    return std::unique_ptr<spdlog::formatter>(new NoxaLogsFormatter(*this));
}

}  // namespace noxa
