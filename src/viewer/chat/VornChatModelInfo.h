#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace viewer {

// What the remote side told about itself in its system-information chat
// packets (101): its operating system, whether it is the end user's applet,
// and whether it is new enough to send chat text in UTF-8.
struct VornChatModelInfo {
    static constexpr uint64_t kWindows = 0;
    static constexpr uint64_t kMacOS = 1;
    static constexpr uint64_t kLinux = 2;
    // Applets from this version on send chat text in UTF-8.
    static constexpr std::string_view kFirstUnicodeApplet = "5.98.98";

    uint64_t connectionOS = kWindows;
    bool applet = false;
    bool nonLegacyEncodingVersion = false;

    // A new info when the text names the operating system ("OS Name"),
    // else nothing.
    static std::shared_ptr<VornChatModelInfo> infoWithNetworkPacket(std::string_view text);
    // A text that mentions the applet (any case) sets `applet` and the
    // encoding flag by the version the text holds; others change nothing.
    void updateWithPacket(std::string_view text);
    // "Windows", "MacOS", "Linux" or "".
    std::string osName() const;
    std::string description() const;
};

}  // namespace viewer
