/*
 * Lists the running processes by scanning the numeric entries of /proc and reading each one's stat
 * file. For the full listing it also reads the status file for the real user and turns the
 * kernel's numbers into display texts through `priorityText` and `cpuText`.
 */
#include "noxautils/utils/NoxaProcessInfoProvider.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace noxa {

namespace {

// An unreadable file, such as one of a process that has just ended, yields an empty text, which
// the parsers then reject.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What /proc/<pid>/stat tells of one process. The command name sits in
// parentheses and may itself hold blanks and parentheses, so the fields
// after it are counted from the last ')'.
struct StatFields {
    std::string name;
    long priority = 0;
    unsigned long long cpuTicks = 0;
    unsigned long long startTicks = 0;
    long residentPages = 0;
};

template <typename Number>
bool parseNumber(const std::string& text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Example: for "7 (a) b) S …" the name is "a) b", because the search runs to the last ')'.
bool parseStat(const std::string& text, StatFields& fields) {
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    fields.name = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 1));
    std::vector<std::string> values;
    // values[i] is field i + 3 of stat, so 11, 12, 15, 19 and 21 are utime, stime, priority,
    // starttime and rss.
    for (std::string value; rest >> value;) values.push_back(value);
    // Counted from the state field (the third of the line).
    constexpr size_t kUserTime = 11, kSystemTime = 12, kPriority = 15, kStartTime = 19, kResident = 21;
    // At least 22 values are needed to reach the resident size.
    if (values.size() <= kResident) return false;
    unsigned long long userTicks = 0, systemTicks = 0;
    if (!parseNumber(values[kUserTime], userTicks) || !parseNumber(values[kSystemTime], systemTicks) ||
        !parseNumber(values[kPriority], fields.priority) || !parseNumber(values[kStartTime], fields.startTicks) ||
        !parseNumber(values[kResident], fields.residentPages)) {
        return false;
    }
    fields.cpuTicks = userTicks + systemTicks;
    return true;
}

// The first number on the "Uid:" line is the real user id. An id with no passwd entry, or one
// whose lookup fails, is shown as the number itself, and a text with no "Uid:" line gives an empty
// name.
std::string realUserName(const std::string& statusText) {
    std::istringstream lines(statusText);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Uid:", 0) != 0) continue;
        std::istringstream ids(line.substr(4));
        uid_t uid = 0;
        if (!(ids >> uid)) return {};
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
            return found->pw_name;
        }
        return std::to_string(uid);
    }
    return {};
}

// The first number in /proc/uptime is seconds since boot; an unreadable file gives 0.
double uptimeSeconds() {
    std::istringstream text(readFile("/proc/uptime"));
    double seconds = 0;
    text >> seconds;
    return seconds;
}

}  // namespace

std::string NoxaProcessInfoProvider::priorityText(long kernelPriority) {
    // Example: the usual kernel priority 20 gives 31 * 19 / 39 = 15 after integer division; 0
    // gives 31 and 39 gives 0, and negative real-time priorities are clamped to 0 and so show 31.
    const long p = std::clamp(kernelPriority, 0L, 39L);
    return std::to_string(31 * (39 - p) / 39);
}

std::string NoxaProcessInfoProvider::cpuText(double percent) {
    return percent > 100.0 ? "100" : fmt::format("{:.1f}", percent);
}

std::vector<NoxaProcessInfo> NoxaProcessInfoProvider::runningProcessesList() {
    return runningProcessesListFullInfo(false);
}

std::vector<NoxaProcessInfo> NoxaProcessInfoProvider::runningProcessesListFullInfo() {
    return runningProcessesListFullInfo(true);
}

std::vector<NoxaProcessInfo> NoxaProcessInfoProvider::runningProcessesListFullInfo(bool fullInfo) {
    std::vector<pid_t> pids;
    std::error_code error;
    // The error-code overload makes an unreadable /proc yield an empty list instead of throwing;
    // entries such as "self" fail `parseNumber` and are left out.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        if (parseNumber(name, pid) && pid > 0) pids.push_back(pid);
    }
    // Sorted in reverse, so the highest process id comes first.
    std::sort(pids.rbegin(), pids.rend());

    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    // Whole KiB per page, 4 for 4096-byte pages.
    const long pageKiB = sysconf(_SC_PAGESIZE) / 1024;
    const unsigned long long physicalKiB =
        static_cast<unsigned long long>(sysconf(_SC_PHYS_PAGES)) * static_cast<unsigned long long>(pageKiB);
    const double now = uptimeSeconds();

    std::vector<NoxaProcessInfo> list;
    for (pid_t pid : pids) {
        const std::filesystem::path folder = std::filesystem::path("/proc") / std::to_string(pid);
        StatFields stat;
        // A process may end between the listing and the read; it is skipped.
        if (!parseStat(readFile(folder / "stat"), stat)) continue;
        NoxaProcessInfo info(pid);
        info.processName = stat.name;
        if (fullInfo) {
            info.priority = priorityText(stat.priority);
            // Example: uptime 1000 s and a start of 90000 ticks at 100 ticks per second give 100 s
            // alive; 5000 busy ticks are 50 s, so the share is "50.0".
            const double elapsed = now - static_cast<double>(stat.startTicks) / static_cast<double>(ticksPerSecond);
            const double busy = static_cast<double>(stat.cpuTicks) / static_cast<double>(ticksPerSecond);
            info.cpu = cpuText(elapsed > 0 ? busy * 100.0 / elapsed : 0.0);
            const unsigned long long memKiB = static_cast<unsigned long long>(stat.residentPages) * pageKiB;
            info.mem = std::to_string(memKiB);
            // Whole percent, truncated; the check avoids a division by zero when the physical size
            // is unknown.
            info.memPct = physicalKiB >= 1 ? std::to_string(memKiB * 100 / physicalKiB) : "0";
            info.user = realUserName(readFile(folder / "status"));
        }
        list.push_back(std::move(info));
    }
    return list;
}

}  // namespace noxa
