/*
 * Reads the remote side's system-information text into a VornChatModelInfo.
 * `infoWithNetworkPacket` creates the record and picks the operating system by substring.
 * `updateWithPacket` later marks the record as an applet and sets the UTF-8 flag by comparing the
 * text's version with kFirstUnicodeApplet.
 */
#include "viewer/chat/VornChatModelInfo.h"

#include "noxautils/xml/TextScan.h"
#include "viewer/feature/ChatMessageBuilder.h"

namespace viewer {

std::shared_ptr<VornChatModelInfo> VornChatModelInfo::infoWithNetworkPacket(std::string_view text) {
    // Without "OS Name" the text is not taken as system information, and no info is made.
    if (text.find("OS Name") == std::string_view::npos) return nullptr;
    auto info = std::make_shared<VornChatModelInfo>();
    // "Mac OS X" is checked first, then "Linux". Any other text counts as Windows.
    if (text.find("Mac OS X") != std::string_view::npos) {
        info->connectionOS = kMacOS;
    } else if (text.find("Linux") != std::string_view::npos) {
        info->connectionOS = kLinux;
    } else {
        info->connectionOS = kWindows;
    }
    return info;
}

void VornChatModelInfo::updateWithPacket(std::string_view text) {
    // Matches "applet" in any case. `applet` is only ever set here, never cleared, while the
    // encoding flag is recomputed on each applet text: a comparison result of 0 or more sets it.
    if (noxa::asciiLower(text).find("applet") == std::string::npos) return;
    applet = true;
    nonLegacyEncodingVersion = compareNumericRuns(text, kFirstUnicodeApplet) >= 0;
}

std::string VornChatModelInfo::osName() const {
    switch (connectionOS) {
    case kWindows: return "Windows";
    case kMacOS: return "MacOS";
    case kLinux: return "Linux";
    default: return "";
    }
}

std::string VornChatModelInfo::description() const {
    return "VornChatModelInfo\n Connection OS: " + osName() + "\n isApplet: " + (applet ? "YES" : "NO") +
           "\n nonLegacy: " + (nonLegacyEncodingVersion ? "YES" : "NO");
}

}  // namespace viewer
