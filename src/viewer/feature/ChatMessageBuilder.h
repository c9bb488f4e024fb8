#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace viewer {

// What the agent told the login that decides how a chat packet is built.
struct ChatPeerFacts {
    // The agent's protocol version text ("4.20.01").
    std::string protocolVersion;
    // The agent reads nicknames (99) and packet 100 as XML inside markers.
    bool supportsXmlPeerMessages = false;
    // The technician's user name, which the XML chat message carries.
    std::string username;
};

// One chat packet ready for `PacketSender::sendPacketWithType`.
struct ChatPacket {
    uint32_t type = 0;
    noxa::Bytes payload;
};

// Builds the chat packets (types 96 to 105) as the agent reads them. Both
// the connection (its own hidden messages) and the chat use it, so the
// connection needs no chat and the chat no connection.
//
// Markers: control texts travel between "<b>" + 64 random letters and
// digits + "</b>" and "<a>" + 64 more + "></a>" (the ">" before "</a>"
// belongs to the format); the agent looks only for the elements inside, so
// fresh markers make every packet differ.
//
// Threads: stateless; any thread.
class ChatMessageBuilder {
public:
    static constexpr size_t kMarkerLength = 64;
    // Agents with a protocol above this read plain chat as XML messages.
    static constexpr std::string_view kFirstXmlChatProtocol = "4.20.00";

    // The packet for a chat text of `type`: 96 goes as UTF-8 (as an XML
    // message of type 105 to agents above "4.20.00"), every other type as
    // Windows-1252. Nothing when the text holds a character Windows-1252
    // cannot represent: the caller reports the failure.
    static std::optional<ChatPacket> build(int32_t type, std::string_view text, std::string_view nickname,
                                           const ChatPeerFacts& facts);

    // The text between a fresh pair of markers.
    static std::string withMarkers(std::string_view text);
    // The identifier every XML chat message carries (the configuration's
    // "viewer.chat_message_identifier").
    static std::string messageIdentifier();
};

// Orders two texts taking runs of digits by their numeric value ("4.9" <
// "4.10"), other characters by their bytes: negative, 0 or positive.
int compareNumericRuns(std::string_view left, std::string_view right);

}  // namespace viewer
