/*
 * Turns a chat text into the packet type and bytes that a given agent expects. For type 96, agents
 * whose protocol version compares above `kFirstXmlChatProtocol` under `compareNumericRuns` get an
 * XML packet 105; older agents get plain 96. Other types wrap the text in random-marker framing
 * where the type and the agent's facts call for it. Each non-96 packet must encode to
 * Windows-1252, or `build` returns nothing.
 */
#include "viewer/feature/ChatMessageBuilder.h"

#include "noxautils/config/Configuration.h"
#include "noxautils/security/RandomText.h"
#include "noxautils/strings/TextEncoding.h"

namespace viewer {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The XML chat message that agents above "4.20.00" read in place of a
// plain text: its closing marker has no ">" before "</a>".
std::string xmlChatMessage(std::string_view text, std::string_view nickname, const ChatPeerFacts& facts) {
    // Both markers are `kMarkerLength` random characters, so two messages with the same text
    // differ.
    std::string message = "<b>" + noxa::randomStringOfLen(ChatMessageBuilder::kMarkerLength) + "</b>";
    message += "<id>" + ChatMessageBuilder::messageIdentifier() + "</id>";
    message += "<user>" + facts.username + "</user>";
    message += "<name>" + std::string(nickname) + "</name>";
    message += "<msg>" + std::string(text) + "</msg>";
    message += "<a>" + noxa::randomStringOfLen(ChatMessageBuilder::kMarkerLength) + "</a>";
    return message;
}

}  // namespace

// This is the plain-message framing. For text "hi" it gives "<b>", the random characters,
// "</b>hi<a>", more random characters, and "></a>".
std::string ChatMessageBuilder::withMarkers(std::string_view text) {
    return "<b>" + noxa::randomStringOfLen(kMarkerLength) + "</b>" + std::string(text) + "<a>" +
           noxa::randomStringOfLen(kMarkerLength) + "></a>";
}

// Read from the configuration on each call and inserted unchanged.
std::string ChatMessageBuilder::messageIdentifier() {
    return noxa::Configuration::shared().get("viewer.chat_message_identifier");
}

std::optional<ChatPacket> ChatMessageBuilder::build(int32_t type, std::string_view text, std::string_view nickname,
                                                    const ChatPeerFacts& facts) {
    // This path skips `encodeText`: its bytes are the input bytes unchanged, and it never returns
    // nothing.
    if (type == 96) {
        // For example, "4.20.1" against "4.20.00": 4 equals 4, 20 equals 20, then 1 is compared
        // with 0 (the "00" trimmed to "0"), giving 1, so the XML form is chosen.
        if (compareNumericRuns(facts.protocolVersion, kFirstXmlChatProtocol) > 0) {
            const std::string message = xmlChatMessage(text, nickname, facts);
            return ChatPacket{105, noxa::Bytes(message.begin(), message.end())};
        }
        return ChatPacket{96, noxa::Bytes(text.begin(), text.end())};
    }
    std::string packet;
    switch (type) {
    case 97:
    case 98:
    case 102:
    case 104:
    case 105:
        packet = withMarkers(text);
        break;
    // Nickname packet 99 is wrapped as "<name>text</name>" inside the markers only when the agent
    // takes XML peer messages.
    case 99:
        packet = facts.supportsXmlPeerMessages ? withMarkers("<name>" + std::string(text) + "</name>")
                                               : std::string(text);
        break;
    case 100:
        packet = facts.supportsXmlPeerMessages ? withMarkers(text) : std::string(text);
        break;
    default:
        packet = std::string(text);
        break;
    }
    // Fails, so that `build` returns nothing, when a character of the framed text has no
    // Windows-1252 byte.
    auto bytes = noxa::encodeText(packet, noxa::TextEncoding::WindowsCP1252);
    if (!bytes) return std::nullopt;
    return ChatPacket{static_cast<uint32_t>(type), std::move(*bytes)};
}

// Walks both strings together. Digit runs are compared as numbers, and other characters by
// unsigned byte value. The result is -1, 0 or 1.
int compareNumericRuns(std::string_view left, std::string_view right) {
    size_t i = 0;
    size_t j = 0;
    while (i < left.size() && j < right.size()) {
        if (isDigit(left[i]) && isDigit(right[j])) {
            // Compare the runs as numbers: leading zeros skipped, then the
            // longer run is the larger, then digit by digit.
            size_t endI = i;
            size_t endJ = j;
            while (endI < left.size() && isDigit(left[endI])) ++endI;
            while (endJ < right.size() && isDigit(right[endJ])) ++endJ;
            size_t startI = i;
            size_t startJ = j;
            while (startI + 1 < endI && left[startI] == '0') ++startI;
            while (startJ + 1 < endJ && right[startJ] == '0') ++startJ;
            const size_t lengthI = endI - startI;
            const size_t lengthJ = endJ - startJ;
            // The longer significant run is the larger: "10" beats "9", though "1" is smaller than
            // "9" as a character.
            if (lengthI != lengthJ) return lengthI < lengthJ ? -1 : 1;
            const int digits = left.substr(startI, lengthI).compare(right.substr(startJ, lengthJ));
            if (digits != 0) return digits < 0 ? -1 : 1;
            i = endI;
            j = endJ;
            continue;
        }
        // A digit against a non-digit also lands here, as bytes: 'x' against '3' gives 1, so ASCII
        // letters sort after digits.
        if (left[i] != right[j]) {
            return static_cast<unsigned char>(left[i]) < static_cast<unsigned char>(right[j]) ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // When one string runs out first, the longer one is larger: "4.20" is smaller than "4.20.1".
    // Leading zeros never count, so "4.020" equals "4.20".
    if (i < left.size()) return 1;
    if (j < right.size()) return -1;
    return 0;
}

}  // namespace viewer
