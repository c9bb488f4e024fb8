#include "PeerRequestQueue.h"

#include <algorithm>

#include "fixtures/techws/FakeTechWebService.h"

namespace devpeer {

namespace {

// Who asks for help next, in turn.
struct Caller {
    const char* name;
    const char* computer;
    const char* problem;
};
constexpr Caller kCallers[] = {
    {"Dana Developer", "DEVPEER-PC", "The printer prints blank pages"},
    {"Sam Rivera", "SAM-LAPTOP", "Mail does not sync since this morning"},
    {"Jo Okafor", "RECEPTION-1", "The scanner is not found"},
    {"Lee Marsh", "LEE-DESKTOP", "A program asks for an update every day"},
    {"Ana Lind", "ANA-MAC", "The shared drive is missing"},
};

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

}  // namespace

PeerRequestQueue::PeerRequestQueue(Now now) : now_(std::move(now)) {
    using namespace std::chrono_literals;
    const auto start = now_();
    // Waiting a while already: urgent in the global queue, transferred to
    // the technician, paused in a department.
    for (int index = 0; index < 3; ++index) {
        const Caller& caller = kCallers[index];
        Request request{nextId_++, caller.name, caller.computer, caller.problem, index + 1,
                        index == 0, index == 1, index == 2, start - std::chrono::minutes(9 - 3 * index)};
        requests_.push_back(request);
    }
}

void PeerRequestQueue::rotate() {
    std::lock_guard lock(mutex_);
    const uint64_t id = nextId_++;
    const Caller& caller = kCallers[(id - 1) % std::size(kCallers)];
    requests_.push_back({id, caller.name, caller.computer, caller.problem, static_cast<int>((id - 1) % 3) + 1, false,
                         false, false, now_()});
    if (!requests_.empty()) requests_.erase(requests_.begin());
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
    if (request.target.find(fixtures::FakeTechWebService::kPage) == std::string::npos) return std::nullopt;
    const auto fields = fixtures::FakeTechWebService::decodeForm(request.body);
    if (!fields) return std::nullopt;
    std::string action, id, urgent;
    for (const auto& [name, value] : *fields) {
        if (name == "action") action = value;
        if (name == "id") id = value;
        if (name == "urgent") urgent = value;
    }
    if (action == "0x00000010") return fixtures::answer(requestListAnswer());
    if (action == "0x00000044") return fixtures::answer(urgentAnswer(id, urgent));
    return std::nullopt;
}

}  // namespace devpeer
