// The agent's system-information replies (packets 146 to 150) as the
// session's channel assembles them, and the completed reply as the parse of
// its category reads it.
//
// Input: one byte choosing the category (mod 15), then records, each one
// packet: a byte choosing its type (146 + byte mod 5) and the payload. The
// text "MAGICID" in a payload stands for the magic id of the pending
// request, which the fuzzer cannot guess.

#include <algorithm>
#include <mutex>

#include "FuzzTarget.h"
#include "fixtures/FakeAgentSystemInfo.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/sysinfo/NoxaSystemInfoDataTypeConverter.h"
#include "viewer/sysinfo/NoxaSystemInfoParsingOperation.h"
#include "viewer/sysinfo/SystemInfoChannel.h"

namespace {

// Seeds carry this seven-byte text wherever the request's magic id belongs.
constexpr std::string_view kPlaceholder = "MAGICID";

// Keeps only the body of the last packet sent, dropping its type, so the fuzzer can read the magic
// id out of the channel's request.
class KeptRequest : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t, noxa::Bytes data) override { request = std::move(data); }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
    noxa::Bytes request;
};

// Parses a reply as soon as the channel completes it: the raw category becomes a data type, and
// the parse runs at once on this thread.
class ParseOnCompletion : public viewer::SystemInfoChannelListener {
public:
    void ProcessSystemInfo(const viewer::SystemInfoReply& reply) override {
        const int64_t type = viewer::NoxaSystemInfoDataTypeConverter::dataTypeForRawValue(reply.category);
        auto operation = viewer::NoxaSystemInfoParsingOperation::operationWithRawData(
            type, reply.data, [](const std::string& key) { return key; });
        // operationWithRawData can return null, for example for a category it has no parser for,
        // and then nothing is parsed.
        if (operation) operation->runNow();
    }
    void HandleSystemInfoCommandResponse(const std::string&) override {}
};

// The id is the text after the first "<magicid>" (9 characters) up to the first "</magicid>". For
// "<req>x</req><magicid>ab12</magicid>", at is 12, reading starts at 21 and takes 25-12-9 = 4
// characters, giving "ab12". With no closing tag the length wraps to a huge value, and substr
// stops at the end.
std::string magicIdOf(const noxa::Bytes& request) {
    const std::string text(request.begin(), request.end());
    const size_t at = text.find("<magicid>");
    if (at == std::string::npos) return {};
    return text.substr(at + 9, text.find("</magicid>") - at - 9);
}

// Each non-overlapping placeholder is replaced with the id, scanning left to right: "aMAGICIDb"
// with id "7" becomes "a7b". With an empty id, every placeholder is simply removed.
noxa::Bytes withId(noxa::ByteView payload, const std::string& id) {
    noxa::Bytes out;
    // Only a hint: the output grows or shrinks by the id's length against seven bytes per
    // placeholder.
    out.reserve(payload.size());
    for (size_t i = 0; i < payload.size();) {
        // The remaining-length test comes first so that std::equal never reads past the payload's
        // end.
        if (payload.size() - i >= kPlaceholder.size() &&
            std::equal(kPlaceholder.begin(), kPlaceholder.end(), payload.begin() + static_cast<std::ptrdiff_t>(i))) {
            out.insert(out.end(), id.begin(), id.end());
            i += kPlaceholder.size();
        } else {
            out.push_back(payload[i++]);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::mainQueue();  // command responses are handed on there
    fuzz::Input input(data, size);
    // The first byte chooses the category; any byte maps into range by the modulo.
    const int64_t type = input.byte() % viewer::SystemInfoDataType::kCount;
    auto sender = std::make_shared<KeptRequest>();
    auto listener = std::make_shared<ParseOnCompletion>();
    viewer::SystemInfoChannel channel(sender);
    channel.setListener(listener);
    // A request must be pending before replies are fed, or they carry no id to match. The raw
    // value is dereferenced without a check.
    channel.RequestInfoCategory(*viewer::NoxaSystemInfoDataTypeConverter::rawValueForDataType(type));
    const std::string id = magicIdOf(sender->request);
    while (!input.empty()) {
        fuzz::Input packet(input.record());
        // The record's first byte picks one of five consecutive reply types, starting at
        // kReplyStart.
        const uint32_t packetType = viewer::SystemInfoChannel::kReplyStart + packet.byte() % 5;
        channel.ProcessSystemInfoPacket(packetType, withId(packet.rest(), id));
    }
    // Work the channel posted to the main queue runs here, while the channel, sender and listener
    // are still alive.
    fuzz::mainQueue().drain();
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    std::vector<fuzz::Seed> seeds;
    // A simulated agent answering from the recorded reply folder.
    const fixtures::FakeAgentSystemInfo agent(fixtures::FakeAgentSystemInfo::replyFolder(), 400);
    for (const auto& category : fixtures::FakeAgentSystemInfo::categories()) {
        const int64_t type = viewer::NoxaSystemInfoDataTypeConverter::dataTypeForRawValue(category);
        fuzz::Records records;
        // The seed's first byte is the category's data type, which the fuzz run's modulo maps back
        // to the same type.
        records.byte(static_cast<uint8_t>(type));
        // The request's magic id is the placeholder itself, so wherever a reply repeats it, the
        // fuzz run substitutes the real id.
        const std::string request = "<req>" + category + "</req><magicid>MAGICID</magicid>";
        for (const auto& [packetType, body] : agent.answer(144, noxa::bytesOf(request))) {
            // Each packet is stored as its offset from kReplyStart followed by its body, matching
            // how the fuzz run rebuilds the type.
            noxa::Bytes packet{static_cast<uint8_t>(packetType - viewer::SystemInfoChannel::kReplyStart)};
            packet.insert(packet.end(), body.begin(), body.end());
            records.record(packet);
        }
        seeds.push_back({category, records.take()});
    }
    fuzz::Records command;
    // Category byte 2, then one packet whose first byte 4 selects kReplyStart + 4, with a
    // one-field result body.
    command.byte(2).record(noxa::bytesOf(std::string("\x04<result>1</result>")));
    seeds.push_back({"command_response", command.take()});
    return seeds;
}
