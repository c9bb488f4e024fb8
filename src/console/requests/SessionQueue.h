#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/backend/VornRequestCommunicationRoutines.h"
#include "console/backend/VuComServerComm.h"

namespace console {

// The queue and transfer popups' reading of a destination tree node.
class QueueDestinations {
public:
    // Whether choosing the node names a destination: the two fixed
    // destinations always, departments and technicians only with an
    // identifier (an empty one, as a missing "id" reads, is none), groups
    // never.
    static bool isDestination(const TransferDestinationItem& item);
    // The recipient type of a chosen node: 0 the global queue, 1 a
    // department, 2 a technician (the own queue included).
    static unsigned destinationType(const TransferDestinationItem& item);
    // The node's queue type: the fixed destinations' own, 2 a department,
    // 4 a technician, 0 a group.
    static int queueType(const TransferDestinationItem& item);
};

// The classic queue list ("0x000000B0"): the global and own queues when
// offered, then the departments and the technicians.
struct ClassicQueueEntry {
    enum class Kind { Global, Private, Departments, Techs };
    Kind kind = Kind::Global;
    // The members of the two groups: name and identifier.
    std::vector<std::pair<std::string, std::string>> members;
};

// The classic picker's request and the reading of its answers.
class SessionQueueValidation {
public:
    static constexpr const char* kAction = "0x000000B0";
    static constexpr const char* kNoAnswer = "0xFFFFFFFF";
    static constexpr const char* kEmptyAnswer = "0xFFFFFFFE";

    // Reads one answer. The return code is that answer's own: an answer
    // without "retcode" does not count as the earlier one's success.
    void readAnswer(std::string_view answer);

    std::string Code = kNoAnswer;
    std::vector<ClassicQueueEntry> SessionQueueData;
    // The technician name of the last successful answer.
    std::string TechName;
};

// One row of the classic picker's tree: its text in the current language,
// its picture, and how deep it sits (the root 0).
struct ClassicQueueRow {
    std::string text;
    std::string image;
    int depth = 0;
    bool expandable = false;
    // The entry and, for a member, its index; none for the root.
    std::optional<size_t> entry;
    std::optional<size_t> member;
};

// The classic picker's rows for a list: the root "session_queues", then
// each entry with its members below it.
std::vector<ClassicQueueRow> classicQueueRows(const std::vector<ClassicQueueEntry>& entries,
                                              const std::string& techName);

struct UserData;

// The classic queue request: posts "0x000000B0" on the technician web
// service and reads each answer into one reused validation.
//
// Threads: main thread only; the completion runs on the main queue, once
// per answer, and not for a failed call.
class SessionQueue final : public VuComServerCommDelegate, public std::enable_shared_from_this<SessionQueue> {
public:
    using Completion = std::function<void(const SessionQueueValidation&)>;

    // `url` empty: the endpoints manager's page.
    SessionQueue(std::shared_ptr<UserData> userData, std::string url = {});
    ~SessionQueue() override;

    void GetSessionQueueData(Completion completion);
    const SessionQueueValidation& validation() const { return validation_; }

    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;
    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;

private:
    std::shared_ptr<UserData> userData_;
    std::string url_;
    Completion completion_;
    SessionQueueValidation validation_;
    std::shared_ptr<VuComServerComm> httpClient_;
};

}  // namespace console
