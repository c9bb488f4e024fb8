#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "console/requests/NewSessionModel.h"
#include "console/requests/SessionQueue.h"

namespace console {

struct TechPermission;

// The queue a classic new session goes to: type 0 the global queue, 1 a
// department, 2 the technician's own queue, 3 a technician.
struct ClassicSessionQueue {
    int32_t queueType = 0;
    std::string queueName;
    std::string queueId;
    bool operator==(const ClassicSessionQueue&) const = default;
};

// The decisions of the classic new-session form without a window: its
// default queue, the queue picker's choice, the "0x00000030" request and
// its answer (read as the current form reads it, without calling cards).
class GeneratePINModel {
public:
    // The queue of the technician's default policy: 0 the global queue, 1
    // and 3 the technician's department, 2 the own queue; any other policy
    // leaves `queue` as it is.
    static void applyDefaultPolicy(ClassicSessionQueue& queue, const TechPermission& permission);
    // The queue label after loading: for a department policy the
    // department's queue text (the global queue's when the department has
    // no name), else the queue's name; behind "selected_queue_".
    static std::string defaultQueueLabel(const ClassicSessionQueue& queue, const TechPermission& permission);
    // The queue label after a choice in the picker.
    static std::string queueLabel(const ClassicSessionQueue& queue);
    // A picker choice: a department or technician member, the global queue
    // or the own queue.
    static void applyChoice(ClassicSessionQueue& queue, ClassicQueueEntry::Kind kind,
                            const std::optional<std::pair<std::string, std::string>>& member);

    // "GLOBAL", "TODEP", "PRIVATE", "TOTECH" for 0 to 3, else "DEFAULT".
    static std::string btaction(int32_t queueType);
    // The request's fields without the session data's: the customer's
    // fields that have content, "btaction", and "dep" or "direct_tech".
    static std::map<std::string, std::string> requestFields(const NewSessionCustomer& customer,
                                                            const ClassicSessionQueue& queue,
                                                            const std::string& language);
    // An e-mail of white space alone is refused; any other text is sent as
    // typed.
    static bool isAcceptableEmail(const std::string& email);
};

}  // namespace console
