// The chat packets the agent sends (96 to 105) as the chat model reads
// them: texts in either encoding, nicknames, system information, and the
// hidden control messages with their quick-dashboard documents.
//
// Input: records, each one packet: a byte choosing its type (96 + byte mod
// 10) and the payload.

#include "FuzzTarget.h"
#include "fixtures/FakeAgentChat.h"
#include "viewer/chat/ChatModel.h"
#include "viewer/chat/QuickDashTiles.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/session/ServerSessionData.h"

namespace {

// Discards every packet the chat model sends, says the link is not peer-to-peer and accepts every
// session event. The model can then answer packets with no connection behind it.
class DroppedPackets : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t, noxa::Bytes) override {}
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
};

// Does what the chat panel does with the model's reports that carry agent
// text onwards: the dashboard is read and drawn into tiles.
class Panel : public viewer::ChatModelPanel {
public:
    // Holds a reference to the caller's pointer, not a copy of it. The chat model is built after
    // the panel, because it needs the panel's address, so the pointer stays null until the fuzz
    // target assigns it.
    explicit Panel(viewer::ChatModel*& model) : model_(model) {}
    void HandleNewChatMsg(const std::string&, int32_t, const std::string&) override {}
    void HandleRemoteUserIsTypingMsg(bool) override {}
    void HandleChatPeerNickname(const std::string&) override {}
    void HandleSysInfoMsg(const std::string&) override {}
    void HandleQuickDashXML(const std::string& xml) override {
        // The model parses the dashboard text, and the same record then feeds both the tiles and
        // the view models below.
        const auto record = model_->ProcessQuickDashXML(xml);
        // The key-to-text function returns each key unchanged, so the tiles are built without any
        // language table.
        viewer::quickDashTiles(*record, false, [](const std::string& key) { return key; });
        // The brief panel's tiles read the same figures as 64-bit sizes.
        auto marked = *record;
        marked.isMacOS = true;
        // Built from the marked copy, so the original record is left as the tile drawing read it.
        marked.viewModels([](const std::string& key) { return key; });
    }
    void SetTechniciansCount(int32_t) override {}
    void HandleAppletClosedMsg() override {}
    // Returns the block flag it was given, so every tab block the model asks for is reported as
    // done the way it was asked.
    bool HandleTabBlock(int32_t, bool block) override { return block; }
    void HandleDownloadRemoteFileRequest(const std::string&) override {}
    void HandlePrintRemoteFileRequest(const std::string&) override {}
    void HandleSaveCustomerDetailsResult(bool) override {}

private:
    viewer::ChatModel*& model_;
};

// Stores type minus 96 as the kind byte, which the fuzz target's 96 + byte mod 10 turns back into
// the type. For example, 102 gives byte 6, and 96 + 6 = 102. Only types 96 to 105 come back
// unchanged.
noxa::Bytes packet(uint32_t type, const noxa::Bytes& body) {
    noxa::Bytes record{static_cast<uint8_t>(type - 96)};
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    auto sender = std::make_shared<DroppedPackets>();
    auto session = std::make_shared<viewer::ServerSessionData>();
    // Set before the chat model exists, so every packet is read with this agent value already on.
    session->updateAgent([](viewer::AgentValues& agent) { agent.ClientSupportsChatPeerXMLMsgs = true; });
    // The panel and the chat model need each other: the panel gets this pointer now, and the model
    // is assigned once it is built.
    viewer::ChatModel* model = nullptr;
    Panel panel(model);
    viewer::ChatModel chat(viewer::ChatModel::Services{.sender = sender,
                                                       .session = session,
                                                       .comserverURL = {},
                                                       .poster = nullptr,
                                                       .language = [](const std::string& key) { return key; },
                                                       .addRemoteKeyboardLayout = {}},
                           &panel);
    // Must come before the first packet, because the panel's dashboard handler dereferences this
    // pointer.
    model = &chat;
    while (!input.empty()) {
        fuzz::Input record(input.record());
        // Any byte maps to one of the ten chat types. For example, 250 mod 10 = 0 gives 96, and 9
        // gives 105.
        const uint32_t type = 96 + record.byte() % 10;
        chat.HandleNewChatPacket(type, record.rest());
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    std::vector<fuzz::Seed> seeds;
    fuzz::Records greeting;
    // Each packet of the fake agent's greeting becomes one record, with its kind byte made by
    // packet().
    for (const auto& reply : fixtures::FakeAgentChat::greeting()) greeting.record(packet(reply.type, reply.body));
    seeds.push_back({"greeting", greeting.take()});
    const std::string echo = "<name>x</name><msg>hi</msg>";
    // A type-105 message with a name and a text, handed to the fake agent to produce the replies
    // it would send.
    viewer::VuPacket message{105, noxa::Bytes(echo.begin(), echo.end())};
    fuzz::Records answer;
    for (const auto& reply : fixtures::FakeAgentChat::answer(message)) answer.record(packet(reply.type, reply.body));
    seeds.push_back({"answer", answer.take()});
    fuzz::Records hidden;
    for (const std::string text :
         {"<UAC_ENABLED>TRUE</UAC_ENABLED><REMOTE_DESKTOP_BLOCKED>1</REMOTE_DESKTOP_BLOCKED>",
          "<CONNECTED_TECH_COUNT>2</CONNECTED_TECH_COUNT><REMOTE_KEYBOARD_INFO><layout>US</layout></REMOTE_KEYBOARD_INFO>",
          "<PRIVILEGE_ELEVATION_GRANTED>TRUE</PRIVILEGE_ELEVATION_GRANTED><DOWNLOAD_REMOTE_FILE>a</DOWNLOAD_REMOTE_FILE>"}) {
        // All three texts go out as packet 102, the type that carries these hidden control tags.
        hidden.record(packet(102, noxa::Bytes(text.begin(), text.end())));
    }
    seeds.push_back({"hidden", hidden.take()});
    // Sizes beyond 32 and 64 bits, negative and non-numeric ones.
    const std::string sizes =
        "<QUICK_DASHBOARD_INFORMATION><qd><memory><tpm>3221225472</tpm><fpm>-1</fpm><upm>x</upm></memory>"
        "<drvs><drv><t>3</t><ts>99999999999999999999999</ts><fs>21990232555520</fs></drv>"
        "<drv><t>3</t><ts>1</ts><fs>-9223372036854775808</fs></drv></drvs></qd></QUICK_DASHBOARD_INFORMATION>";
    fuzz::Records dashboard;
    // A single packet 102 whose dashboard figures overflow 32 and 64 bits, are negative or are not
    // numbers.
    dashboard.record(packet(102, noxa::Bytes(sizes.begin(), sizes.end())));
    seeds.push_back({"dashboard-sizes", dashboard.take()});
    return seeds;
}
