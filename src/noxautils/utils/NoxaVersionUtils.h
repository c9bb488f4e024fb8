#pragma once

#include <string>
#include <string_view>

namespace noxa {

// The operating-system version texts that the back-end clients send, and
// their User-Agent. The
// "torq-arch" text keeps the form the back end knows ("mac MacOS 14.5.0 B
// 0", the last field repeating the patch number), filled with this
// system's kernel version.
//
// Thread safety: stateless; may be called from any thread.
class NoxaVersionUtils {
public:
    struct Version {
        long major = 0;
        long minor = 0;
        long patch = 0;
    };

    // The running kernel's version; zeros when it cannot be read.
    static Version systemVersion();
    // The leading numbers of a release text such as "6.1.0-18-amd64";
    // a missing or unreadable number is 0.
    static Version parseRelease(std::string_view release);

    static std::string OSVersion();
    static std::string OSVersion(const Version& version);
    static std::string torqVersion();
    static std::string torqVersion(const Version& version);

    // The User-Agent the product's clients send to its back end.
    static constexpr std::string_view kClientUserAgent = "Torq-Client";
};

}  // namespace noxa
