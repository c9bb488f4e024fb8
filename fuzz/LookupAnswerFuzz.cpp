// The back end's answer to the session lookup (Windows-1252 XML), applied to
// a session record as the viewer applies it: request texts, permissions,
// inactivity, survey settings, the server list and the viewer's key texts;
// and the redacted form in which a rejected answer is logged.
//
// Input: the answer's body.

#include "FuzzTarget.h"
#include "noxautils/logger/RedactedAnswer.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "viewer/backend/LookupAnswer.h"

// The same bytes are applied as a lookup answer and then redacted as a logged answer, so one input
// drives both paths.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    viewer::ServerSessionData session;
    viewer::LookupAnswerExtras extras;
    // Only an answer that was applied is checked: the extras must hold one smp slot per server in
    // the session's lookup.
    if (viewer::applyLookupAnswer(noxa::ByteView(data, size), session, extras)) {
        fuzz::check(extras.serverSmp.size() == session.lookup()->servers.size(),
                    "one smp slot per server entry");
    }
    // The form a rejected answer is logged in: secret texts hidden, and the
    // length capped however the answer is made.
    constexpr std::string_view kSecrets[] = {"serverpasswd", "smp", "viewer_private_key"};
    const std::string logged =
        noxa::redactedAnswer(std::string_view(reinterpret_cast<const char*>(data), size), kSecrets, 256);
    // The check allows up to 64 bytes beyond the cap of 256 passed in, so the logged text stays
    // bounded however long the input is.
    fuzz::check(logged.size() <= 256 + 64, "the logged answer stays within its limit");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    using Values = std::vector<std::pair<std::string, std::string>>;
    // Builds a response document from its plain fields and an optional servers block with one
    // server node per entry. The text is encoded as Windows-1252, and if that encoding fails the
    // seed is empty bytes.
    const auto answer = [](const Values& fields, const std::vector<Values>& servers) {
        noxa::VuSimpleXML xml;
        xml.AddHeader();
        xml.AddNode("response");
        for (const auto& [name, value] : fields) xml.AddNodeValue(name, value);
        if (!servers.empty()) {
            xml.AddNode("servers");
            for (const auto& server : servers) {
                xml.AddNode("server");
                for (const auto& [name, value] : server) {
                    // An "ips" entry becomes an ips node with two ip children, the given address
                    // and a blank of two spaces, so the reader meets a whitespace-only entry.
                    if (name == "ips") {
                        xml.AddNode("ips");
                        xml.AddNodeValue("ip", value);
                        xml.AddNodeValue("ip", "  ");
                        xml.CloseNode("ips");
                    } else {
                        xml.AddNodeValue(name, value);
                    }
                }
                xml.CloseNode("server");
            }
            xml.CloseNode("servers");
        }
        xml.CloseNode("response");
        return noxa::encodeText(xml.getXMLText(), noxa::TextEncoding::WindowsCP1252).value_or(noxa::Bytes{});
    };
    // The customer name carries a non-ASCII letter, which Windows-1252 encodes as a single byte.
    const Values request = {
        {"valid", "1"}, {"techname", "Tess Tech"}, {"customername", "Ren\u00e9"}, {"computername", "PC-1"},
        {"problemdescription", "Printer down"}, {"serverid", "SRV-9"}, {"requestkey", "RK-1"},
        {"requestid", "RID-2"}, {"session_unique_identifier", "SUI-3"},
    };
    // Flags and numbers come in mixed forms: "Yes", "true", " -0001" with a leading space and
    // sign, and 99999999999, which is above the 32-bit range.
    const Values permissions = {
        {"flv_allow_recording", "1"}, {"flv_auto_start_recording", "Yes"}, {"flv_recording_idle_timeout", "300"},
        {"deny_sysshell_access", "true"}, {"disable_chat_access", " -0001"}, {"initial_tab", "chat"},
        {"disable_vault_access", "1"}, {"disable_hf_tls_check", "0"},
        {"session_idle_timeout_close", "900"}, {"session_idle_timeout_pause", "99999999999"},
    };
    // The popup sizes include a fraction and "1e999", which is beyond the range of a double.
    const Values survey = {
        {"session_survey_show", "1"}, {"session_survey_popup_width", "640.5"},
        {"session_survey_popup_height", "1e999"}, {"session_survey_url", "https://survey.example/s"},
        {"send_mandatory_customer_survey", "1"},
    };
    const Values keys = {
        {"serverid_sign", "SIG"}, {"viewer_public_key", "PUB"},
        {"viewer_public_key_sign", "PUBSIG"}, {"viewer_private_key", "PRIV"},
    };
    // The first server has every field, including gateway and ips; the second has only a name and
    // a password, so the reader meets missing fields.
    const std::vector<Values> servers = {
        {{"name", "gw-east"}, {"port", "443"}, {"uid", "U-1"}, {"serverpasswd", "pw1"}, {"smp", "MDEyMzQ1Njc4OQ--"},
         {"gatewayip", "203.0.113.5"}, {"gatewaytcpport", "8080"}, {"ips", "192.168.1.20"}},
        {{"name", "gw-west"}, {"serverpasswd", "pw2"}},
    };
    return {
        {"request-and-servers", answer(request, servers)},
        {"permissions", answer(permissions, {})},
        {"survey-and-keys", answer([&] {
             // The survey and key fields are merged into one list and placed in the same response
             // as the servers.
             Values all = survey;
             all.insert(all.end(), keys.begin(), keys.end());
             return all;
         }(), servers)},
        {"empty-response", answer({}, {})},
    };
}
