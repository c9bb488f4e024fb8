/*
 * Fetches and reads the classic session-queue list, and maps transfer-tree nodes to destination
 * codes. SessionQueue posts the request through one VuComServerComm, and each answer goes into its
 * single reused SessionQueueValidation before the stored completion is called with it. readAnswer
 * turns the XML answer into ClassicQueueEntry values: the optional global and private entries
 * first, then the departments and the technicians. classicQueueRows flattens those entries into
 * the picker's tree rows, using the entry and member indexes to point back into the list.
 */
#include "noxautils/strings/TextUtils.h"
#include "console/requests/SessionQueue.h"

#include "console/backend/ComServerAnswer.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/UserData.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/log/Log.h"
#include "platform/XmlElement.h"

namespace console {

namespace {

// Returns the first child's text, or an empty string when there is no child with that name, so a
// missing "name" or "id" reads as "".
std::string firstChildText(const platform::XmlElement& element, std::string_view name) {
    const auto children = element.elementsForName(name);
    return children.empty() ? std::string() : children.front().stringValue();
}

}  // namespace

bool QueueDestinations::isDestination(const TransferDestinationItem& item) {
    using Kind = TransferDestinationItem::Kind;
    switch (item.kind) {
    case Kind::Destination:
        return true;
    case Kind::Department:
    case Kind::Tech:
        // A missing or empty ID makes a department or technician node only a container, not
        // something that can be chosen.
        return item.ID && !item.ID->empty();
    default:
        return false;
    }
}

int QueueDestinations::queueType(const TransferDestinationItem& item) {
    using Kind = TransferDestinationItem::Kind;
    switch (item.kind) {
    case Kind::Destination:
        return item.queueType;
    case Kind::Department:
        return 2;
    case Kind::Tech:
        return 4;
    default:
        return 0;
    }
}

// Derived from queueType, so a Tech node (4) gives 2 and a Department node (2) gives 1. A fixed
// destination whose own queue type is 3 also gives 2; any other type gives 0.
unsigned QueueDestinations::destinationType(const TransferDestinationItem& item) {
    switch (queueType(item)) {
    case 2:
        return 1;
    case 3:
    case 4:
        return 2;
    default:
        return 0;
    }
}

void SessionQueueValidation::readAnswer(std::string_view answer) {
    if (answer.empty()) {
        Code = kEmptyAnswer;
        return;
    }
    // The code is reset on every answer, so an answer without "retcode" shows kNoAnswer rather
    // than the previous success.
    Code = responseHasVariable(answer, "retcode") ? responseWithVariableValue(answer, "retcode") : kNoAnswer;
    if (Code == kSuccessRetcode) {
        // The list and TechName are replaced only on success; a failing answer leaves the last
        // successful list in place.
        SessionQueueData.clear();
        TechName = responseWithVariableValue(answer, "tech_name");
        const auto root = platform::XmlElement::parse(answer);
        if (root && noxa::boolValue(firstChildText(*root, "global"))) SessionQueueData.push_back({ClassicQueueEntry::Kind::Global, {}});
        if (root && noxa::boolValue(firstChildText(*root, "private"))) SessionQueueData.push_back({ClassicQueueEntry::Kind::Private, {}});
        // The departments and techs entries are always added, even when the XML does not parse, so
        // a successful list always ends with these two entries, possibly empty.
        ClassicQueueEntry departments{ClassicQueueEntry::Kind::Departments, {}};
        ClassicQueueEntry techs{ClassicQueueEntry::Kind::Techs, {}};
        if (root) {
            for (const auto& element : elementsAtPath(*root, "departments.department")) {
                // Each group is capped at kMaxAnswerItems members; the remaining elements are
                // ignored.
                if (departments.members.size() >= kMaxAnswerItems) break;
                departments.members.emplace_back(firstChildText(element, "name"), firstChildText(element, "id"));
            }
            for (const auto& element : elementsAtPath(*root, "techs.tech")) {
                if (techs.members.size() >= kMaxAnswerItems) break;
                techs.members.emplace_back(firstChildText(element, "name"), firstChildText(element, "id"));
            }
        }
        SessionQueueData.push_back(std::move(departments));
        SessionQueueData.push_back(std::move(techs));
    } else if (Code == "0x8FFFFFFE") {
        noxa::log::error("Received error: {}", Code);
    }
}

std::vector<ClassicQueueRow> classicQueueRows(const std::vector<ClassicQueueEntry>& entries,
                                              const std::string& techName) {
    std::vector<ClassicQueueRow> rows;
    // The root row comes first at depth 0, with no entry. For entries [Global, Departments with 2
    // members], the rows are the root, "queue", "departments" (expandable), and the two members at
    // depth 2: 5 rows in all.
    rows.push_back({NoxaLocalizedString("session_queues"), "folder_new.png", 0, true, std::nullopt, std::nullopt});
    for (size_t index = 0; index < entries.size(); ++index) {
        const auto& entry = entries[index];
        switch (entry.kind) {
        case ClassicQueueEntry::Kind::Global:
            rows.push_back({NoxaLocalizedString("queue"), "global_new.png", 1, false, index, std::nullopt});
            break;
        case ClassicQueueEntry::Kind::Private:
            rows.push_back({NoxaLocalizedString("just_me") + " (" + techName + ")", "tech_new.png", 1, false, index,
                            std::nullopt});
            break;
        case ClassicQueueEntry::Kind::Departments:
        case ClassicQueueEntry::Kind::Techs: {
            const bool departments = entry.kind == ClassicQueueEntry::Kind::Departments;
            rows.push_back({NoxaLocalizedString(departments ? "departments" : "technicians"), "folder_new.png", 1,
                            !entry.members.empty(), index, std::nullopt});
            for (size_t member = 0; member < entry.members.size(); ++member) {
                rows.push_back({entry.members[member].first, departments ? "global_new.png" : "tech_new.png", 2, false,
                                index, member});
            }
            break;
        }
        }
    }
    return rows;
}

SessionQueue::SessionQueue(std::shared_ptr<UserData> userData, std::string url)
    : userData_(std::move(userData)), url_(std::move(url)) {}

SessionQueue::~SessionQueue() {
    // Cancels the call still in flight, so a late answer does not reach a destroyed delegate.
    if (httpClient_) httpClient_->cancel();
}

void SessionQueue::GetSessionQueueData(Completion completion) {
    completion_ = std::move(completion);
    // The client holds only a weak reference to this queue, so the SessionQueue must be owned by a
    // shared_ptr before this call.
    httpClient_ = VuComServerComm::create(weak_from_this(), userData_);
    httpClient_->addParam("action", SessionQueueValidation::kAction);
    httpClient_->addParam("lang", NoxaLanguage::getCurrentLanguage());
    const std::string url =
        url_.empty() ? noxa::NoxaEndpointsManager::sharedInstance().consoleWSURL().value_or(std::string()) : url_;
    httpClient_->callComServerURL(url);
}

void SessionQueue::VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) {
    // Only the current call's client is released; an answer to an older call leaves a newer call
    // running.
    if (&call == httpClient_.get()) httpClient_.reset();
    validation_.readAnswer(response);
    if (completion_) {
        // The copy keeps the function alive if the completion itself replaces completion_, for
        // example by starting another request.
        const auto completion = completion_;
        completion(validation_);
    }
}

void SessionQueue::VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) {
    // A failure calls no completion, so the caller hears nothing and validation_ keeps its earlier
    // contents.
    if (&call == httpClient_.get()) httpClient_.reset();
    noxa::log::error("Failed request with error: {}", error.description);
}

}  // namespace console
