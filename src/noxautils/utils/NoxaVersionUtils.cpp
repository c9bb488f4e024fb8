/*
 * Turns the running kernel's release text, read through uname, into three numbers and formats them
 * as a dotted version or as the "torq-arch" text. Each no-argument formatter reads the system
 * again, while the Version overloads format a value the caller already has.
 */
#include "noxautils/utils/NoxaVersionUtils.h"

#include <sys/utsname.h>

#include <cctype>

#include <fmt/format.h>

namespace noxa {

NoxaVersionUtils::Version NoxaVersionUtils::systemVersion() {
    utsname name{};
    // On failure every part is 0, so the formatters give "0.0.0".
    if (uname(&name) != 0) return {};
    return parseRelease(name.release);
}

NoxaVersionUtils::Version NoxaVersionUtils::parseRelease(std::string_view release) {
    long parts[3] = {0, 0, 0};
    size_t index = 0;
    size_t position = 0;
    // Reading stops after the third number or at any character that cannot start one:
    // "6.1.0-18-amd64" gives 6, 1, 0, and a text that starts with a letter gives zeros.
    while (index < 3 && position < release.size() && std::isdigit(static_cast<unsigned char>(release[position]))) {
        long value = 0;
        while (position < release.size() && std::isdigit(static_cast<unsigned char>(release[position]))) {
            // Version numbers are small; a run of digits long enough to
            // overflow is not a version.
            if (value > 100'000'000) return {};
            value = value * 10 + (release[position] - '0');
            ++position;
        }
        parts[index++] = value;
        // Numbers that are not reached keep 0: "5.15" gives 5, 15, 0.
        if (position >= release.size() || release[position] != '.') break;
        ++position;
    }
    return {parts[0], parts[1], parts[2]};
}

std::string NoxaVersionUtils::OSVersion() { return OSVersion(systemVersion()); }

std::string NoxaVersionUtils::OSVersion(const Version& version) {
    return fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
}

std::string NoxaVersionUtils::torqVersion() { return torqVersion(systemVersion()); }

std::string NoxaVersionUtils::torqVersion(const Version& version) {
    return fmt::format("mac MacOS {}.{}.{} B {}", version.major, version.minor, version.patch, version.patch);
}

}  // namespace noxa
