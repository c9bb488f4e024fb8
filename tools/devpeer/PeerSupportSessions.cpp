/*
 * Answers the technician web service's page for two actions, new support sessions and request
 * transfers, and ignores any other target, undecodable form or action. Transfers are logged
 * without the username and loginkey fields and then kept. Sessions are numbered from a counter,
 * and each number is turned into a PIN and a join link. The mutex guards the transfer list and the
 * counter, which transfers() and sessionsCreated() return as copies.
 */
#include "PeerSupportSessions.h"

#include "fixtures/techws/FakeTechWebService.h"

namespace devpeer {

namespace {

// The response element is left open; each answer appends its fields and closes it.
const std::string kOk = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x00000001</retcode>";

}  // namespace

PeerSupportSessions::PeerSupportSessions(std::string host, std::function<void(const std::string&)> say)
    : host_(std::move(host)), say_(std::move(say)) {}

std::optional<fixtures::ScriptedAnswer> PeerSupportSessions::respond(const fixtures::ReceivedRequest& request) {
    if (request.target.find(fixtures::FakeTechWebService::kPage) == std::string::npos) return std::nullopt;
    const auto fields = fixtures::FakeTechWebService::decodeForm(request.body);
    if (!fields) return std::nullopt;
    // Gives the first field with that name, or an empty string when it is absent.
    const auto value = [&](const std::string& name) {
        for (const auto& [key, text] : *fields) {
            if (key == name) return text;
        }
        return std::string();
    };
    const std::string action = value("action");
    if (action == "0x000000A1") {
        Transfer transfer{value("idrequest"), value("iddepartment"), value("idtechto"), value("tcomment"), value("urgent")};
        std::string fieldsText;
        for (const auto& [key, text] : *fields) {
            if (key != "username" && key != "loginkey") fieldsText += " " + key + "=" + text;
        }
        if (say_) say_("transfer of request" + fieldsText);
        std::lock_guard lock(mutex_);
        transfers_.push_back(std::move(transfer));
        return fixtures::answer(kOk + "</response>");
    }
    if (action != "0x00000030") return std::nullopt;
    int number = 0;
    {
        std::lock_guard lock(mutex_);
        // Numbering starts at 1 and is unique per call because the counter is incremented under
        // the lock.
        number = ++sessions_;
    }
    const bool card = value("is_calling_card") == "1";
    const std::string pin = std::to_string(482000 + number);
    const std::string link = "https://" + host_ + "/join/" + pin;
    if (say_) say_(std::string("new ") + (card ? "calling card" : "support session") + " " + pin + " (" +
                   value("btaction") + ")");
    std::string body = kOk + "<pinnr>" + pin + "</pinnr><link>" + link + "</link>";
    // A calling card also gets a code, such as CC-482001, and a PIN page that uses the same link.
    if (card) body += "<callingcardcode>CC-" + pin + "</callingcardcode><pinpageurl>" + link + "</pinpageurl>";
    // The recipient is the customer e-mail field, which is empty when the form omits it.
    body += "<template>1</template><to>" + value("app_customer_email") +
            "</to><subject>Your support session</subject><body>Hello,%0AJoin with PIN " + pin + " at " + link +
            "</body></response>";
    return fixtures::answer(body);
}

std::vector<PeerSupportSessions::Transfer> PeerSupportSessions::transfers() const {
    std::lock_guard lock(mutex_);
    return transfers_;
}

int PeerSupportSessions::sessionsCreated() const {
    std::lock_guard lock(mutex_);
    return sessions_;
}

}  // namespace devpeer
