// The agent's registry-editor packets (352 to 354) as the registry model
// reads them: the open's answer, and each request's answer with its
// header, its XML text, the subkeys and values turned into nodes, and the
// texts the tab shows for them.
//
// Input: records, each one packet: a byte choosing its type (352 + byte
// mod 3) and the payload. A request is pending whenever a 353 arrives: the
// open's two loads, then loads of the key the seeds answer for.

#include "FuzzTarget.h"
#include "fixtures/admin/SimulatedRegistry.h"
#include "viewer/admin/YelmRegEditSources.h"
#include "viewer/admin/YelmRegistryModel.h"

namespace {

class QuietSession : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t, noxa::Bytes) override {}
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
};

std::string sameKey(const std::string& key) { return key; }

// Everything the tab would show of a node.
void show(const viewer::RegEditNode& node) {
    if (!node) return;
    (void)viewer::YelmRegEditDataSource::cellText(*node);
    for (const auto& child : node->childs) (void)viewer::YelmRegEditDataSource::cellText(*child);
    for (const auto& value : node->values) {
        (void)viewer::YelmRegEditValuesDataSource::dataText(value, sameKey);
        (void)viewer::YelmRegEditValuesDataSource::binToHexString(value.data);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    auto session = std::make_shared<QuietSession>();
    auto model = std::make_shared<viewer::YelmRegistryModel>(session, sameKey);
    auto pending = model->open();
    while (!input.empty()) {
        fuzz::Input packet(input.record());
        const uint32_t type = viewer::YelmRegistryEditService::kOpenPacket + packet.byte() % 3;
        model->handleRegEditPacket(type, packet.rest());
        if (const auto outcome = pending.outcome()) {
            if (outcome->succeeded()) show(*outcome->value);
            pending = model->loadDetails(
                viewer::YelmRegistryKey::createWithRootKey("HKLM", "Farlink", {"SOFTWARE", "Farlink"}));
        }
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    // The simulated agent answers the requests a session makes first.
    fixtures::SimulatedRegistry registry;
    auto request = [](uint32_t type, const std::string& text) {
        return *viewer::YelmRegistryEditService::encodeRequest(type, text);
    };
    const std::vector<std::pair<uint32_t, noxa::Bytes>> asked = {
        {352, noxa::Bytes{'<', 's', 't', 'a', 'r', 't', '/', '>'}},
        {353, request(16, "<rootkey>HKLM</rootkey><keyname></keyname>")},
        {353, request(16, "<rootkey>HKU</rootkey><keyname></keyname>")},
        {353, request(18, "<rootkey>HKLM</rootkey><keyname>SOFTWARE\\Farlink</keyname>")},
        {353, request(18, "<rootkey>HKLM</rootkey><keyname>NOWHERE</keyname>")},
    };
    fuzz::Records records;
    for (const auto& [type, body] : asked) {
        for (const auto& [answerType, answer] : registry.answer(type, body)) {
            noxa::Bytes packet{static_cast<uint8_t>(answerType - 352)};
            packet.insert(packet.end(), answer.begin(), answer.end());
            records.record(packet);
        }
    }
    std::vector<fuzz::Seed> seeds{{"open_and_browse", records.take()}};
    fuzz::Records truncated;
    truncated.record(noxa::Bytes{0}).record(noxa::Bytes{1, 18, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, '<', 'r'});
    seeds.push_back({"truncated_answer", truncated.take()});
    return seeds;
}
