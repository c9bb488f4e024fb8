/*
 * Runs routines against the back end, one `VuComServerComm` call per routine, and reports each
 * outcome to a weakly held delegate. Each started routine is kept in `entries_`, paired with its
 * call, until the call answers or fails. That pairing is how an answer finds its routine. A
 * success is parsed into the routine and reported on a later turn of the main queue. A failure is
 * logged and reported at once. Both cases leave the list first.
 */
#include "console/backend/VornRequestCommunicationRoutinesController.h"

#include <algorithm>

#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"

namespace console {

// Use this rather than the constructor. `initiateCommunicationRoutine` passes `weak_from_this()`
// as each call's delegate. A controller not owned by a `std::shared_ptr` would give its calls an
// empty delegate, so they would end without reporting anything.
std::shared_ptr<VornRequestCommunicationRoutinesController> VornRequestCommunicationRoutinesController::create(
    std::weak_ptr<VornRequestCommunicationRoutinesControllerDelegate> delegate, std::string url) {
    return std::make_shared<VornRequestCommunicationRoutinesController>(std::move(delegate), std::move(url));
}

VornRequestCommunicationRoutinesController::VornRequestCommunicationRoutinesController(
    std::weak_ptr<VornRequestCommunicationRoutinesControllerDelegate> delegate, std::string url)
    : delegate_(std::move(delegate)), url_(std::move(url)) {}

VornRequestCommunicationRoutinesController::~VornRequestCommunicationRoutinesController() {
    // Calls still running would otherwise answer a runner that is gone.
    for (auto& entry : entries_) entry.communication->cancel();
}

void VornRequestCommunicationRoutinesController::initiateCommunicationRoutine(
    std::shared_ptr<VornBaseCommunicationRoutine> routine) {
    // A null routine is dropped and never reaches the delegate.
    if (!routine) return;
    // The routine carries the session's name and key itself.
    auto call = VuComServerComm::create(weak_from_this());
    call->addParamsDict(routine->requestParameters());
    // A non-empty `url_` replaces the routine's own page for every routine.
    const std::string url = url_.empty() ? routine->requestURL() : url_;
    // The entry is listed before the transfer starts, so `entryForCommunication` finds it whenever
    // an answer arrives. The entry also keeps the call alive while it is listed.
    addEntry(VornRequestDetailsCommunicationEntry::entryWithCommunication(call, std::move(routine)));
    call->callComServerURL(url);
}

// Copies the routines out. `push_back` and `erase_if` keep the list's order, so the result is in
// start order.
std::vector<std::shared_ptr<VornBaseCommunicationRoutine>> VornRequestCommunicationRoutinesController::routinesInFlight()
    const {
    std::vector<std::shared_ptr<VornBaseCommunicationRoutine>> routines;
    for (const auto& entry : entries_) routines.push_back(entry.routine);
    return routines;
}

void VornRequestCommunicationRoutinesController::VuComServerCommResponseReceived(VuComServerComm& call,
                                                                                 const std::string& response) {
    const auto* entry = entryForCommunication(call);
    // A call that is no longer listed is ignored, for example one already removed.
    if (!entry) return;
    // The routine is copied out because `entry` points into `entries_` and dangles once
    // `removeEntry` erases it.
    auto routine = entry->routine;
    routine->handleResponseString(response);
    // The report waits for a later main-queue turn, and the entry is removed before that turn. By
    // the time the delegate hears of the success, `routinesInFlight` no longer lists the routine.
    // If the controller is gone by then, nothing is reported.
    platform::MainQueue::shared().async([weakSelf = weak_from_this(), routine] {
        const auto self = weakSelf.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock()) delegate->requestDetailsCommunicationControllerDidSucceed(*self, routine);
    });
    removeEntry(call);
}

void VornRequestCommunicationRoutinesController::VuComServerCommRequestFailed(VuComServerComm& call,
                                                                              const ComServerError& error) {
    const auto* entry = entryForCommunication(call);
    if (!entry) return;
    // Copied for the same reason as in the success path: the entry is erased below.
    auto routine = entry->routine;
    noxa::log::error("{} failed: {} {} {}", routine->name(), error.domain, error.code, error.description);
    // Off the list first, so that the owner may start the next routine from
    // its failure report and find the list as it is.
    removeEntry(call);
    // Unlike success, failure is reported synchronously, still inside the call's completion
    // handler.
    if (auto delegate = delegate_.lock()) delegate->requestDetailsCommunicationControllerDidFail(*this, routine, error);
}

void VornRequestCommunicationRoutinesController::addEntry(VornRequestDetailsCommunicationEntry entry) {
    // The lambda captures by reference, which stays valid because `sync` returns only after the
    // block has run.
    workingQueue_.sync([&] { entries_.push_back(std::move(entry)); });
}

void VornRequestCommunicationRoutinesController::removeEntry(const VuComServerComm& communication) {
    workingQueue_.sync([&] {
        // Entries are matched by the call's address, not by any contents of the call.
        std::erase_if(entries_, [&](const auto& entry) { return entry.communication.get() == &communication; });
    });
}

// The returned pointer stays valid only until the next `addEntry` or `removeEntry`. Null means the
// call is not listed.
const VornRequestDetailsCommunicationEntry* VornRequestCommunicationRoutinesController::entryForCommunication(
    const VuComServerComm& communication) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& entry) { return entry.communication.get() == &communication; });
    return found == entries_.end() ? nullptr : &*found;
}

}  // namespace console
