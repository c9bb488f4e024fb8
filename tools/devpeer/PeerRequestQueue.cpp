/*
 * Keeps the development back end's queue of support requests and answers the technician web
 * service and the viewer's lookup about it. Requests take their customer and computer from the
 * identity table in turn and live in two vectors, waiting and accepted; `find` searches the
 * waiting ones first, then the accepted ones from newest. `respond` decodes the posted form and
 * dispatches by action code to answer builders that each take the mutex. `rotate` ages and tops up
 * the waiting list, and `lookupAnswer` also records whom the agent should present as.
 */
#include "PeerRequestQueue.h"

#include <algorithm>
#include <iterator>

#include "PeerIdentities.h"
#include "fixtures/techws/FakeTechWebService.h"

namespace devpeer {

namespace {

// Leaves the response element open: callers append their elements and close it.
constexpr const char* kQueueOk =
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x00000001</retcode>";
constexpr const char* kQueueUnknownRequest =
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x80000002</retcode></response>";

// Escapes only &, < and >, enough for element text; quotes pass through unchanged.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

std::string requestElement(const std::string& name, const std::string& text) {
    return "<" + name + ">" + escaped(text) + "</" + name + ">";
}

// The request of id `id`, from the computers in turn.
PeerRequestQueue::Request newRequest(uint64_t id, int queue, std::chrono::system_clock::time_point created) {
    // Id 1 takes the first identity; ids wrap around the table, so a table of four gives id 5 the
    // first identity again.
    const PeerIdentity& who = kPeerIdentities[(id - 1) % std::size(kPeerIdentities)];
    PeerRequestQueue::Request request;
    request.id = id;
    request.customerName = who.customerName;
    request.customerEmail = who.customerEmail;
    request.computerName = who.computerName;
    request.computerDomain = who.computerDomain;
    request.description = who.problem;
    request.queue = queue;
    request.created = created;
    return request;
}

}  // namespace

// agentIdentity_ starts as the agent's own computer, which is what it reports before any lookup.
PeerRequestQueue::PeerRequestQueue(Now now, std::string serverId, std::string serverUID)
    : now_(std::move(now)), serverId_(std::move(serverId)), serverUID_(std::move(serverUID)),
      agentIdentity_{kAgentComputer.customerName, kAgentComputer.computerName} {
    const auto start = now_();
    // Waiting a while already: urgent in the global queue, transferred to
    // the technician, paused in a department.
    for (int index = 0; index < 3; ++index) {
        // Ids 1, 2, 3 in queues 1, 2, 3, created 9, 6 and 3 minutes before start.
        Request request = newRequest(nextId_++, index + 1, start - std::chrono::minutes(9 - 3 * index));
        request.urgent = index == 0;
        request.transferred = index == 1;
        request.paused = index == 2;
        requests_.push_back(request);
    }
}

void PeerRequestQueue::rotate() {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    // A request created exactly 15 minutes ago already leaves, since the test is >=.
    std::erase_if(requests_, [&](const Request& request) { return now - request.created >= kLongestWait; });
    // At most one request is added per call, so an emptied queue refills one per rotation up to
    // five.
    if (requests_.size() >= kMostWaiting) return;
    const uint64_t id = nextId_++;
    // The queue follows the id: id 4 goes to queue 1, id 5 to queue 2.
    requests_.push_back(newRequest(id, static_cast<int>((id - 1) % 3) + 1, now));
}

void PeerRequestQueue::setLookupServers(std::string serversElement) {
    std::lock_guard lock(mutex_);
    lookupServers_ = std::move(serversElement);
}

PeerRequestQueue::AgentIdentity PeerRequestQueue::agentIdentity() const {
    std::lock_guard lock(mutex_);
    return agentIdentity_;
}

const PeerRequestQueue::Request* PeerRequestQueue::find(const std::string& id) const {
    // Compares decimal text, so "07" does not find request 7.
    const auto named = [&](const Request& request) { return std::to_string(request.id) == id; };
    if (const auto found = std::find_if(requests_.begin(), requests_.end(), named); found != requests_.end()) {
        return &*found;
    }
    const auto found = std::find_if(accepted_.rbegin(), accepted_.rend(), named);
    return found != accepted_.rend() ? &*found : nullptr;
}

std::string PeerRequestQueue::detailsAnswer(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const Request* request = find(id);
    // An unknown or empty id gets the "unknown request" return code.
    if (request == nullptr) return kQueueUnknownRequest;
    return std::string(kQueueOk) + "<details>" + requestElement("id", id) +
           requestElement("customername", request->customerName) +
           requestElement("customeremail", request->customerEmail) +
           requestElement("computername", request->computerName) +
           requestElement("computerdomain", request->computerDomain) +
           requestElement("requestdescription", request->description) + requestElement("requeststate", "0") +
           "</details></response>";
}

std::string PeerRequestQueue::acceptAnswer(const std::string& id) {
    std::lock_guard lock(mutex_);
    const Request* request = find(id);
    if (request == nullptr) return kQueueUnknownRequest;
    // Kept for the viewer's lookup, which may come after the request left
    // the queue.
    const Request launched = *request;
    // Accepting an id again, even one already accepted, succeeds and replaces its earlier copy, so
    // accepted_ holds one entry per id.
    std::erase_if(accepted_, [&](const Request& earlier) { return earlier.id == launched.id; });
    accepted_.push_back(launched);
    std::erase_if(requests_, [&](const Request& waiting) { return waiting.id == launched.id; });
    return std::string(kQueueOk) + requestElement("requestKey", "devpeer-request-key-" + id) +
           requestElement("serverid", serverId_) + requestElement("suid", serverUID_) +
           requestElement("customername", launched.customerName) +
           requestElement("customeremail", launched.customerEmail) +
           requestElement("computername", launched.computerName) +
           requestElement("computerdomain", launched.computerDomain) + "</response>";
}

std::string PeerRequestQueue::lookupAnswer(const std::string& requestId) {
    std::lock_guard lock(mutex_);
    // The servers element is inserted as given, not escaped, since it is whole markup.
    std::string answer = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><valid>1</valid>" +
                         requestElement("serverid", serverId_) + lookupServers_;
    // The customer request of the session: the viewer shows it as the
    // request's details, and the agent speaks as its customer.
    if (const Request* request = find(requestId)) {
        answer += requestElement("idrequest", requestId) +
                  requestElement("customername", request->customerName) +
                  requestElement("customeremail", request->customerEmail) +
                  requestElement("computername", request->computerName) +
                  requestElement("computerdomain", request->computerDomain) +
                  requestElement("problemdescription", request->description);
        agentIdentity_ = {request->customerName, request->computerName};
    } else {
        // A session that names no request of the queue (a device's, once
        // its request left the queue): the agent's own computer, not the
        // customer of whichever session came before. The device's connect
        // made the request the viewer asks for, so its details are the
        // device's.
        if (!requestId.empty()) {
            answer += requestElement("idrequest", requestId) +
                      requestElement("customername", kAgentComputer.customerName) +
                      requestElement("customeremail", kAgentComputer.customerEmail) +
                      requestElement("computername", kAgentComputer.computerName) +
                      requestElement("computerdomain", kAgentComputer.computerDomain);
        }
        agentIdentity_ = {kAgentComputer.customerName, kAgentComputer.computerName};
    }
    return answer + "</response>";
}

std::vector<PeerRequestQueue::Request> PeerRequestQueue::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string PeerRequestQueue::requestListAnswer() const {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    std::string list;
    for (const auto& request : requests_) {
        // Clamped below to 0 so that a creation time later than now never shows a negative wait.
        const auto waiting = std::chrono::duration_cast<std::chrono::seconds>(now - request.created).count();
        list += "<request><id>" + std::to_string(request.id) + "</id><customername>" + escaped(request.customerName) +
                "</customername><computername>" + escaped(request.computerName) + "</computername>"
                "<requestdescription>" + escaped(request.description) + "</requestdescription><requeststate>" +
                (request.transferred ? "50" : "0") + "</requeststate><important>" + (request.urgent ? "1" : "0") +
                "</important><session_paused>" + (request.paused ? "1" : "0") + "</session_paused><req_queue>" +
                std::to_string(request.queue) + "</req_queue><waitingtime>" + std::to_string(std::max<int64_t>(waiting, 0)) +
                "</waitingtime>" +
                (request.transferred ? "<transfer_tech_from_name>Sam Support</transfer_tech_from_name>"
                                       "<transfer_tech_to_name>Developer</transfer_tech_to_name>"
                                     : "") +
                "</request>";
    }
    return fixtures::requestListAnswer("30", list);
}

std::string PeerRequestQueue::urgentAnswer(const std::string& id, const std::string& urgent) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(requests_.begin(), requests_.end(),
                                    [&](const Request& request) { return std::to_string(request.id) == id; });
    const bool known = found != requests_.end();
    if (known) found->urgent = urgent == "1";
    return std::string("<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>") +
           (known ? "0x00000001" : "0x80000002") + "</retcode></response>";
}

std::optional<fixtures::ScriptedAnswer> PeerRequestQueue::respond(const fixtures::ReceivedRequest& request) {
    // A substring test, so the page name anywhere in the target, query included, matches.
    const bool techws = request.target.find(fixtures::FakeTechWebService::kPage) != std::string::npos;
    const bool lookup = request.target.find("getserverbyid.php") != std::string::npos;
    if (!techws && !lookup) return std::nullopt;
    const auto fields = fixtures::FakeTechWebService::decodeForm(request.body);
    // A body that cannot be decoded goes on to the next responder.
    if (!fields) return std::nullopt;
    std::string action, id, urgent, requestId;
    // If a field repeats, its last value wins.
    for (const auto& [name, value] : *fields) {
        if (name == "action") action = value;
        if (name == "id") id = value;
        if (name == "urgent") urgent = value;
        if (name == "requestid") requestId = value;
    }
    if (lookup) {
        {
            std::lock_guard lock(mutex_);
            // The lock is released before lookupAnswer takes it again; std::mutex is not
            // recursive, so holding it would deadlock.
            if (lookupServers_.empty()) return std::nullopt;
        }
        return fixtures::answer(lookupAnswer(requestId));
    }
    if (action == "0x00000010") return fixtures::answer(requestListAnswer());
    if (action == "0x00000012") return fixtures::answer(detailsAnswer(id));
    if (action == "0x00000042") return fixtures::answer(acceptAnswer(id));
    if (action == "0x00000044") return fixtures::answer(urgentAnswer(id, urgent));
    // Actions other than these four go on to the next responder.
    return std::nullopt;
}

}  // namespace devpeer
