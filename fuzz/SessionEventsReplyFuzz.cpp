// The back end's reply to a batch of session events (tagged Windows-1252
// text: the result and the posting switches, the close order), and a hidden
// chat message of the remote side naming its keyboard layout, which the
// session's summary must carry as valid JSON whatever its bytes.
//
// Input: the reply text, also read as the hidden message.

#include <nlohmann/json.hpp>

#include "FuzzTarget.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "viewer/backend/SessionEventsDispatcher.h"
#include "viewer/backend/SessionEventsStats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::textOf(noxa::ByteView(data, size));
    const viewer::SessionEventsReply reply = viewer::parseSessionEventsReply(text);
    fuzz::check(reply.disconnect || (!reply.closeURL && !reply.closeTimeoutText),
                "close details are read only with a close order");
    using Reply = viewer::SessionEventsReply;
    fuzz::check(reply.sendInterval >= Reply::kMinSendInterval && reply.sendInterval <= Reply::kMaxSendInterval,
                "the posting interval stays within its bounds");
    fuzz::check(reply.nullEventCycles <= Reply::kMaxNullEventCycles, "the idle cycles stay within their bound");
    fuzz::check(reply.closeTimeout >= 0 && reply.closeTimeout <= Reply::kMaxCloseTimeout,
                "the close countdown stays within its bounds");

    viewer::SessionEventsStats stats({[] { return std::pair<int32_t, int32_t>{1, 1}; }, [] { return "local"; }});
    if (const auto layout = viewer::SessionEventsStats::layoutOfHiddenMessage(text)) {
        stats.AddRemoteKeyboardLayout(*layout);
    }
    fuzz::check(nlohmann::json::accept(stats.BuildSessionEventSummary()), "the summary is valid JSON");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    using Tags = std::vector<std::pair<std::string, std::string>>;
    const auto reply = [](const Tags& tags) {
        noxa::VuSimpleXML xml;
        for (const auto& [name, value] : tags) xml.AddNodeValue(name, value);
        return noxa::bytesCopyOf(xml.getXMLText());
    };
    return {
        {"confirmed", reply({{"result", "1"}})},
        {"switches", reply({{"result", "1"},
                            {"send_network_stats", "0"},
                            {"null_event_cycles", "5"},
                            {"event_list_send_interval", "12"}})},
        {"close-order", reply({{"result", "1"},
                               {"disconnect", "1"},
                               {"close_popup_timeout", "40"},
                               {"close_popup_url", "https://example.com/bye"}})},
        {"refused", reply({{"result", "-3"}, {"disconnect", "true"}})},
        {"out-of-bounds", reply({{"result", "1"},
                                 {"null_event_cycles", "-1"},
                                 {"event_list_send_interval", "0"},
                                 {"disconnect", "1"},
                                 {"close_popup_timeout", "-7"}})},
        {"hidden-layout", reply({{"layout", "German \"QWERTZ\" \\ (T2)"}})},
    };
}
