#include "viewer/screen/ProcessorUse.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace viewer {

std::optional<uint64_t> processorTicksOfStat(std::string_view stat) {
    // The command name (field 2) is in parentheses and may hold blanks and
    // parentheses itself: the fields are counted from the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    // Fields 14 (utime) and 15 (stime); the rest starts with field 3.
    uint64_t ticks = 0;
    for (int field = 3; field <= 15; ++field) {
        const size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(start);
        const size_t end = std::min(rest.find(' '), rest.size());
        if (field >= 14) {
            uint64_t value = 0;
            const auto [ptr, error] = std::from_chars(rest.data(), rest.data() + end, value);
            if (error != std::errc() || ptr != rest.data() + end) return std::nullopt;
            ticks += value;
        }
        rest.remove_prefix(end);
    }
    return ticks;
}

std::optional<double> ProcStatProcessorUse::sample() {
    std::ifstream file("/proc/self/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto ticks = processorTicksOfStat(stat);
    if (!ticks) return std::nullopt;
    // Real time: the processor spent what it spent whatever clock is
    // installed.
    const auto now = std::chrono::steady_clock::now();
    const auto previous = lastTicks_;
    const auto previousTime = lastTime_;
    lastTicks_ = ticks;
    lastTime_ = now;
    if (!previous || *ticks < *previous) return std::nullopt;
    const double seconds = std::chrono::duration<double>(now - previousTime).count();
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (seconds <= 0 || perSecond <= 0) return std::nullopt;
    return double(*ticks - *previous) / double(perSecond) / seconds * 100.0;
}

}  // namespace viewer
