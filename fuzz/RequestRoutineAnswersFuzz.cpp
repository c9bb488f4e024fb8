// The technician web service's answers to the routines of single support
// requests: accept, details, the technicians and their sessions, the
// transfer destinations and the transfer (Windows-1252 XML texts, read by
// tag and by path).
//
// Input: the answer's bytes, decoded from Windows-1252 as the call does.

#include "FuzzTarget.h"
#include "console/backend/VornRequestCommunicationRoutines.h"
#include "noxautils/strings/TextEncoding.h"

// The same decoded text goes to all five answer readers, so one input exercises each of them; text
// that fails to decode becomes empty and is still read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text =
        noxa::decodeText(noxa::ByteView(data, size), noxa::TextEncoding::WindowsCP1252).value_or(std::string());

    const console::VornAcceptRequestCommunicationResponse accept(text);
    // Whatever the text, the accept must turn into an applet launch that carries the accept's own
    // request key.
    const auto launch = accept.connectRequest("R-1");
    fuzz::check(launch.IsApplet && launch.requestkey == accept.requestKey, "an accept always becomes an applet launch");

    const console::VornGetRequestDetailsCommunicationResponse details(text);
    // Checked only when a details element was found.
    if (details.requestData) fuzz::check(details.requestData->name() == "details", "details come from their element");

    const console::VornGetTechCommunicationSessionsResponse sessions(text);
    fuzz::check(sessions.techSessions.size() <= console::kMaxAnswerItems, "the technicians list keeps its cap");
    for (const auto& tech : sessions.techSessions) {
        fuzz::check(tech.name.size() <= console::kMaxAnswerNameLength, "a technician's name keeps its cap");
    }
    // An answer that does not report success must leave the technicians list empty, even if it
    // holds tech elements.
    if (!sessions.isSucceed()) fuzz::check(sessions.techSessions.empty(), "a failing answer lists nobody");

    const console::VornGetDepartmentTechsCommunicationResponse destinations(text, "Ana");
    // When the destinations list is built, it has three or four entries whatever the text, and
    // each group stays under the item cap.
    if (destinations.transferSessionData) {
        const auto& list = *destinations.transferSessionData;
        fuzz::check(list.size() == 3 || list.size() == 4, "the destinations hold their fixed entries");
        for (const auto& group : list) {
            fuzz::check(group.items.size() <= console::kMaxAnswerItems, "a destination group keeps its cap");
        }
    }

    const console::VornTransferRequestCommunicationResponse transfer(text);
    // Only an error that is a choice may carry a decline link.
    if (transfer.errorInfo && !transfer.errorInfo->choiceError) {
        fuzz::check(!transfer.errorInfo->declineURLString, "only a choice has a decline link");
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, const std::string& text) {
        return fuzz::Seed{name, noxa::Bytes(text.begin(), text.end())};
    };
    // Shared prefix of most seeds: the XML declaration, the opening response element and a return
    // code; each seed appends its own elements and closes the response.
    const std::string head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><response><retcode>0x00000001</retcode>";
    // The technician's name holds Windows-1252 bytes above 0x7F, so that name decoding and the
    // name length cap are exercised.
    const std::string tech = "<tech><name>Zo\xEB\x92s \x80-desk</name><id>T1</id><online>True</online><total>2</total></tech>";
    // The transfer-choice seed uses its own return code with an error type and both links, to
    // reach the choice error path.
    return {
        seed("accept", head + "<requestKey>rk</requestKey><serverid>S</serverid><suid>U</suid><customername>C"
                              "</customername><customeremail>c@example.com</customeremail><computername>PC"
                              "</computername><computerdomain>D</computerdomain></response>"),
        seed("details", head + "<details><id>R-1</id><customername>C</customername></details></response>"),
        seed("technicians", head + "<ntotalsessions>2</ntotalsessions><techs>" + tech + "</techs></response>"),
        seed("destinations", head + "<global>1</global><departments><department><name>Desk</name><id>D1</id>"
                                    "</department></departments><techs>" + tech + "</techs></response>"),
        seed("transfer-choice", "<response><retcode>0x8FFFFFFD</retcode><errormsg>Busy?</errormsg><errortype>2"
                                "</errortype><erroryesurl>https://y.example</erroryesurl><errornourl>"
                                "https://n.example</errornourl></response>"),
    };
}
