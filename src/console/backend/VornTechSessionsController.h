#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/backend/VornRequestCommunicationRoutines.h"
#include "platform/Timer.h"

namespace console {

// A technician of the online list.
struct VornTechSessionTech {
    std::string name;
    std::string ID;
};

// One technician of the list with the number of sessions he or she runs.
// Rows and updates hold the very same object, so a count changed in place
// shows in the row that holds it.
struct VornTechSession {
    explicit VornTechSession(VornTechSessionTech tech, uint64_t sessionsCount = 0)
        : tech(std::move(tech)), sessionsCount(sessionsCount) {}
    VornTechSessionTech tech;
    uint64_t sessionsCount = 0;
};

using VornTechSessionRef = std::shared_ptr<VornTechSession>;

// What one poll changed in one list.
struct VornTechSessionsUpdate {
    std::vector<VornTechSessionRef> addedSessions;
    std::vector<VornTechSessionRef> updatedSessions;
    std::vector<VornTechSessionRef> removedSessions;
    bool isEmpty() const { return addedSessions.empty() && updatedSessions.empty() && removedSessions.empty(); }
};

class VornTechSessionsController;

class VornTechSessionsControllerDelegate {
public:
    virtual ~VornTechSessionsControllerDelegate() = default;
    // At least one of the two updates is not empty.
    virtual void sessionsControllerDidReceive(VornTechSessionsController& controller,
                                              const VornTechSessionsUpdate& onlineSessionsUpdate,
                                              const VornTechSessionsUpdate& offlineSessionsUpdate) = 0;
    // Fetch the list now and hand a successful answer's technicians to
    // `processCommunicationSessions`.
    virtual void sessionsControllerDidRequestUpdate(VornTechSessionsController& controller) = 0;
};

// Keeps the lists of online and offline technicians: asks its owner for
// the list every 15 s (on the installed clock), compares each answer with
// what it holds and reports only what changed.
//
// Threads: main thread only; the timer runs on the main queue.
class VornTechSessionsController : public std::enable_shared_from_this<VornTechSessionsController> {
public:
    static constexpr auto kPollInterval = std::chrono::seconds(15);

    // Schedules the timer and asks for the first list at once.
    static std::shared_ptr<VornTechSessionsController> create(std::weak_ptr<VornTechSessionsControllerDelegate> delegate);
    explicit VornTechSessionsController(std::weak_ptr<VornTechSessionsControllerDelegate> delegate)
        : delegate_(std::move(delegate)) {}
    ~VornTechSessionsController();

    void requestUpdate();
    void scheduleTimer();
    void unscheduleTimer();
    bool timerScheduled() const { return timer_.isValid(); }

    // Applies one answer: splits it by `online`, compares each part with
    // its list and reports when either changed.
    void processCommunicationSessions(const std::vector<VornTechCommunicationSession>& sessions);

    const std::vector<VornTechSessionRef>& onlineTechSessions() const { return onlineTechSessions_; }
    const std::vector<VornTechSessionRef>& offlineTechSessions() const { return offlineTechSessions_; }

    // The comparison of answer entries with a held list: the update, and
    // the list to hold next (unchanged, then updated, then added; the held
    // list itself when nothing changed).
    static VornTechSessionsUpdate getUpdatedTechSessions(std::vector<VornTechSessionRef>& techSessions,
                                                         const std::vector<VornTechCommunicationSession>& entries);

private:
    std::weak_ptr<VornTechSessionsControllerDelegate> delegate_;
    std::vector<VornTechSessionRef> onlineTechSessions_;
    std::vector<VornTechSessionRef> offlineTechSessions_;
    platform::Timer timer_;
};

}  // namespace console
