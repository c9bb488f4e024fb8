// The requests feed's answer (the support-request queue, a Windows-1252 XML
// text) and the differences of two successive answers.
//
// Input: two records, the earlier and the later answer's bytes, each
// decoded from Windows-1252 as the call does.

#include <set>

#include <nlohmann/json.hpp>

#include "FuzzTarget.h"
#include "console/requests/VornActiveRequestsController.h"
#include "fixtures/techws/FakeTechWebService.h"
#include "noxautils/strings/TextEncoding.h"

namespace {

// Decodes the answer's bytes from Windows-1252; a record that fails to decode becomes the empty
// string, so the parsers and the controller still run on empty text instead of the input being
// skipped.
std::string answerText(noxa::ByteView bytes) {
    return noxa::decodeText(bytes, noxa::TextEncoding::WindowsCP1252).value_or(std::string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const std::string earlier = answerText(input.record());
    const std::string later = answerText(input.record());

    // One controller lives across both answers, so the later answer is processed against the
    // active list that the earlier one left behind.
    console::VornActiveRequestsController controller;
    for (const auto& text : {earlier, later}) {
        const auto list = console::VornRequestDataParser::dataFromRawResponse(text);
        fuzz::check(list.size() <= console::VornRequestDataParser::kMaxRequests, "the request list keeps its cap");
        for (const auto& record : list) {
            fuzz::check(record->details != nullptr, "a parsed request always has details");
            fuzz::check(record->requestState == 0 || record->requestState == 50, "only state 50 is kept");
            fuzz::check(record->details->requestQueue <= 3, "only known queues are kept");
            // The round trip goes from archive to JSON text and parsed back before it is
            // unarchived, so a field that loses its value or type in serialisation fails the
            // equality check.
            const auto back = console::VornRequestData::unarchive(nlohmann::json::parse(record->archive().dump()));
            fuzz::check(back && back->isEqualToRequestData(*record), "an archived request reads back the same");
        }
        // The active list is copied before processing, so the last check can compare against the
        // state the new list replaced.
        const auto before = controller.activeRequests();
        controller.processRequests(list);
        const auto& active = controller.activeRequests();
        // Identifiers seen so far: a request sent twice in one answer (the "repeated" seed) must
        // still appear once in the active list; records without an identifier are not counted.
        std::set<std::string> ids;
        for (const auto& record : active) {
            if (record->identifier) {
                fuzz::check(ids.insert(*record->identifier).second, "the active list holds a request once");
            }
        }
        // The active list may not outgrow the list just processed, unless it stayed exactly as it
        // was before the call.
        fuzz::check(active.size() <= list.size() || active == before, "the active list follows the new list");
    }
    // The later text is also read as one details element on its own; the result is dropped, and
    // only a crash or sanitizer report counts.
    console::VornRequestDataDetails::initWithXMLString(later);
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, const std::string& earlier, const std::string& later) {
        // Packs the two answers as two records, earlier first, in the layout the target reads
        // back.
        return fuzz::Seed{name, fuzz::Records().record(earlier).record(later).take()};
    };
    // The customer name carries Windows-1252 bytes above 0x7F, so that decoding reaches the parser
    // with multi-byte text.
    const std::string urgent = "<request><id>1</id><customername>Zo\xEB \x80</customername><important>1</important>"
                               "<req_queue>1</req_queue><waitingtime>540</waitingtime></request>";
    // Carries a request state of 50 and a fractional waiting time.
    const std::string transferred = "<request><id>2</id><requeststate>50</requeststate><req_queue>3</req_queue>"
                                    "<transfer_tech_to_name>Bo</transfer_tech_to_name><waitingtime>60.5"
                                    "</waitingtime></request>";
    // The history link holds an escaped ampersand, so that entity handling is exercised.
    const std::string paused = "<request><id>3</id><session_paused>1</session_paused><req_queue>2</req_queue>"
                               "<computergroup>Lab</computergroup><historylink>h?a=1&amp;p=3099099</historylink>"
                               "</request>";
    // The seeds cover a request added, a request dropped, a request repeated within one answer,
    // and an empty later answer, which decodes to empty text.
    return {
        seed("one-added", fixtures::requestListAnswer("30", urgent + transferred),
             fixtures::requestListAnswer("30", urgent + transferred + paused)),
        seed("one-dropped", fixtures::requestListAnswer("30", urgent + transferred + paused),
             fixtures::requestListAnswer("30", transferred + paused)),
        seed("repeated", fixtures::requestListAnswer("30", urgent), fixtures::requestListAnswer("30", urgent + urgent)),
        seed("empty", fixtures::requestListAnswer("30"), ""),
    };
}
