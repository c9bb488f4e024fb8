#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/backend/VornBaseCommunicationRoutine.h"
#include "console/backend/VuComServerComm.h"
#include "platform/SerialQueue.h"

namespace console {

class VornRequestCommunicationRoutinesController;

// The owner of a runner. Each started routine comes back exactly once.
class VornRequestCommunicationRoutinesControllerDelegate {
public:
    virtual ~VornRequestCommunicationRoutinesControllerDelegate() = default;
    // The call failed (transport, or a status other than 200); the routine
    // has no response.
    virtual void requestDetailsCommunicationControllerDidFail(
        VornRequestCommunicationRoutinesController& controller,
        const std::shared_ptr<VornBaseCommunicationRoutine>& routine, const ComServerError& error) = 0;
    // An answer arrived and was parsed into the routine's response; whether
    // the back end accepted the action is in its `isSucceed`.
    virtual void requestDetailsCommunicationControllerDidSucceed(
        VornRequestCommunicationRoutinesController& controller,
        const std::shared_ptr<VornBaseCommunicationRoutine>& routine) = 0;
};

// One routine in flight: its call and the routine itself.
struct VornRequestDetailsCommunicationEntry {
    std::shared_ptr<VuComServerComm> communication;
    std::shared_ptr<VornBaseCommunicationRoutine> routine;
    static VornRequestDetailsCommunicationEntry entryWithCommunication(
        std::shared_ptr<VuComServerComm> communication, std::shared_ptr<VornBaseCommunicationRoutine> routine) {
        return {std::move(communication), std::move(routine)};
    }
};

// Carries out routines: posts each one's parameters to its page, parses the
// answer into the routine and tells the owner. Several routines, of one
// kind or not, may run at once; each answer goes to the routine whose call
// it answers. Nothing is retried.
//
// Threads: main thread only. Changes to `entries` are also made through
// `workingQueue`, synchronously, so that a reader there sees a whole list.
class VornRequestCommunicationRoutinesController
    : public VuComServerCommDelegate,
      public std::enable_shared_from_this<VornRequestCommunicationRoutinesController> {
public:
    static constexpr const char* kQueueLabel = "com.farlink.console.request-details-communication.queue";

    // `url`, when given, replaces every routine's page (tests, the
    // development peer).
    static std::shared_ptr<VornRequestCommunicationRoutinesController> create(
        std::weak_ptr<VornRequestCommunicationRoutinesControllerDelegate> delegate, std::string url = {});
    VornRequestCommunicationRoutinesController(std::weak_ptr<VornRequestCommunicationRoutinesControllerDelegate> delegate,
                                               std::string url);
    ~VornRequestCommunicationRoutinesController() override;

    // Starts the routine; its outcome reaches the delegate later, once.
    void initiateCommunicationRoutine(std::shared_ptr<VornBaseCommunicationRoutine> routine);

    // The routines whose calls are still running, in the order started.
    std::vector<std::shared_ptr<VornBaseCommunicationRoutine>> routinesInFlight() const;

    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;
    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;

private:
    void addEntry(VornRequestDetailsCommunicationEntry entry);
    void removeEntry(const VuComServerComm& communication);
    const VornRequestDetailsCommunicationEntry* entryForCommunication(const VuComServerComm& communication) const;

    std::weak_ptr<VornRequestCommunicationRoutinesControllerDelegate> delegate_;
    std::string url_;
    std::vector<VornRequestDetailsCommunicationEntry> entries_;
    platform::SerialQueue workingQueue_{kQueueLabel};
};

}  // namespace console
