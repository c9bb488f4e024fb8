#include "console/common/VersionComparator.h"

#include <cstdint>
#include <limits>

namespace console {

namespace {

constexpr size_t kComparedParts = 3;

std::vector<std::string> versionParts(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return VersionComparator::normaliseValuesFromArray(std::move(parts));
}

// The part's leading decimal digits; a value too large to hold reads as the
// largest, which still orders above every smaller one.
uint64_t partValue(const std::string& part) {
    uint64_t value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9') break;
        const auto digit = static_cast<uint64_t>(c - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::numeric_limits<uint64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}

// Negative, zero or positive as a is smaller than, equal to or greater than b.
int compareVersions(const std::string& a, const std::string& b) {
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    for (size_t i = 0; i < kComparedParts; ++i) {
        const uint64_t x = partValue(left[i]);
        const uint64_t y = partValue(right[i]);
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

}  // namespace

bool VersionComparator::isVersion(const std::string& a, const std::string& b) { return compareVersions(a, b) > 0; }

bool VersionComparator::isVersion(const std::string& a, const std::string& b, OrEqualTag) {
    return compareVersions(a, b) >= 0;
}

std::vector<std::string> VersionComparator::normaliseValuesFromArray(std::vector<std::string> parts) {
    while (parts.size() < kComparedParts) parts.emplace_back("0");
    return parts;
}

}  // namespace console
