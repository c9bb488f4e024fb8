// The technician web service's answers to the keep-alive and the requests
// poll (Windows-1252 XML-like texts read by tag), the push notices the
// requests feed matches, and the redacted form in which answers are logged.
//
// Input: the text.

#include <climits>

#include "FuzzTarget.h"
#include "console/backend/ConsoleKeepAlive.h"
#include "console/backend/GetRequests.h"
#include "console/backend/PushNotice.h"
#include "console/backend/VuComServerComm.h"
#include "noxautils/logger/RedactedAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The same text goes to all four readers, so one input tests the keep-alive, the poll, the
    // notices and the logging together.
    const std::string_view text = fuzz::textOf(noxa::ByteView(data, size));

    const auto keepAlive = console::readKeepAliveAnswer(text);
    // The floor on the interval is checked only for a successful keep-alive answer.
    if (keepAlive.kind == console::KeepAliveAnswer::Kind::Success) {
        fuzz::check(keepAlive.timetogo >= console::ConsoleKeepAlive::kMinimumIntervalMs,
                    "the keep-alive interval keeps its floor");
    }

    const auto poll = console::readRequestsPollAnswer(text);
    // A poll interval may come only with success, and never below its floor.
    if (poll.timetogo) {
        fuzz::check(poll.success && *poll.timetogo >= console::RequestsPollAnswer::kMinimumIntervalSeconds,
                    "the poll interval comes only with success, and keeps its floor");
    }

    const auto notice = console::matchPushNotice(text);
    // Asks for a poll exactly when the notice is none of these three: online status, keep-alive
    // now or unhandled.
    fuzz::check(console::noticeAsksForPoll(notice) == (notice != console::PushNotice::OnlineStatusChanged &&
                                                      notice != console::PushNotice::KeepAliveNow &&
                                                      notice != console::PushNotice::Unhandled),
                "only queue notices ask for a poll");

    // Secret elements are redacted and the text is cut at 256. The check allows 64 bytes beyond
    // that limit.
    const std::string logged = noxa::redactedAnswer(text, console::VuComServerComm::kSecretElements, 256);
    fuzz::check(logged.size() <= 256 + 64, "the logged answer stays within its limit");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, const std::string& text) { return fuzz::Seed{name, noxa::Bytes(text.begin(), text.end())}; };
    // The Windows-1252 declaration that the answers open with, shared by every seed except the
    // notices.
    const std::string head = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response>";
    return {
        seed("keep-alive", head + "<retcode>0x00000001</retcode><keepalivetimer>60000</keepalivetimer>"
                                  "<ntickets>3</ntickets><log_request><id>LR-1</id></log_request></response>"),
        seed("keep-alive-logout", head + "<retcode>0x00000005</retcode><logout>1</logout>"
                                         "<silent_logout>true</silent_logout><errormsg>Bye</errormsg></response>"),
        seed("request-list", head + "<retcode>0x00000001</retcode><requestlisttimer>300</requestlisttimer>"
                                    "<requests><request><id>1</id></request></requests></response>"),
        seed("sign-in-secrets", head + "<loginkey>k</loginkey><channel>c</channel><msg_subscription_key>s"
                                       "</msg_subscription_key></response>"),
        seed("notices", "<cmd>0x0013</cmd><cmd>0x0016</cmd>"),
    };
}
