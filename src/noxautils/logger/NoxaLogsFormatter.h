#pragma once

#include <memory>
#include <string>

#include <spdlog/formatter.h>

#include "noxautils/dates/DateFormatter.h"

namespace noxa {

// The products' log line: the local time stamp "yyyy/MM/dd HH:mm:ss:SSS",
// in the viewer a blank and the process id in brackets, one blank, the
// message, a line feed ("2024/01/31 09:15:02:117 [5310] Class::operation - text").
//
// Thread safety: immutable; formats from any thread.
class NoxaLogsFormatter final : public spdlog::formatter {
public:
    explicit NoxaLogsFormatter(bool logPid);

    void format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& line) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

private:
    NoxaLogsFormatter(const NoxaLogsFormatter&) = default;

    DateFormatter formatter_;
    std::string pid_;  // " [1234]" or empty
};

}  // namespace noxa
