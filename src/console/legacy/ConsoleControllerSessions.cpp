// The classic window's panes: the request and device tabs, the sessions
// bar and the 2 s check of the running-viewer table.

#include <algorithm>
#include <charconv>

#include "console/legacy/ConsoleController.h"
#include "noxautils/log/Log.h"

namespace console {

namespace log = noxa::log;

namespace {

// A count or process id as the table holds it: decimal digits only, at
// most 18 of them; anything else is none.
std::optional<int64_t> strictDecimal(const std::optional<std::string>& text) {
    // The text must be 1 to 18 characters. Any 18-digit value fits in an int64_t, so parsing
    // cannot overflow. For example, "042" gives 42, while "12a" and "" give none.
    if (!text || text->empty() || text->size() > 18) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // from_chars accepts a leading '-', so the first-character test is what turns "-3" into none.
    // A trailing non-digit leaves `end` short of the text's end and is refused the same way.
    if (error != std::errc() || end != text->data() + text->size() || (*text)[0] == '-' || (*text)[0] == '+') {
        return std::nullopt;
    }
    return value;
}

// A missing column and an empty one are treated the same.
bool isEmptyText(const std::optional<std::string>& text) { return !text || text->empty(); }

}  // namespace

// MARK: tabs

void ConsoleController::btnTabRequestsClick() {
    log::info("Cliqued on Tab Pending requests");
    handleTabRequestsClick();
}

// Both the requests tab button and home use this. It puts both sides on tab 0 and clears the
// pane's selection, so the right side does not keep showing details of a request that is no longer
// selected.
void ConsoleController::handleTabRequestsClick() {
    view_.setChecked(ConsoleElement::btnTabRequests, true);
    view_.setChecked(ConsoleElement::btnTabMyPcs, false);
    view_.showLeftTab(0);
    view_.showRightTab(0);
    if (requestsCoordinatorController_) {
        requestsCoordinatorController_->clearSelection();
        requestsCoordinatorController_->showNewSessionForm();
    }
}

void ConsoleController::btnTabMyPcsClick() {
    log::info("Cliqued on Tab My PCs");
    view_.setChecked(ConsoleElement::btnTabMyPcs, true);
    view_.setChecked(ConsoleElement::btnTabRequests, false);
    view_.showLeftTab(1);
}

// Clearing appSwitchShown_ here keeps the flag in step with the switcher view, which has just been
// hidden.
void ConsoleController::btnHomeClick() {
    view_.setVisible(ConsoleElement::splitView, true);
    view_.setVisible(ConsoleElement::webview, false);
    view_.setVisible(ConsoleElement::vAppSwitch, false);
    appSwitchShown_ = false;
    view_.showLeftTab(0);
    view_.showRightTab(0);
    handleTabRequestsClick();
    if (requestsCoordinatorController_) requestsCoordinatorController_->clearNewSessionFields();
}

// MARK: the requests coordinator

void ConsoleController::requestsCoordinatorControllerDidSelectRequest(const std::shared_ptr<VornRequestData>& request) {
    view_.showLeftTab(0);
    // Right tab 2 holds a selected request's details. A cleared selection (null) goes back to tab
    // 0.
    view_.showRightTab(request ? 2 : 0);
}

void ConsoleController::requestsCoordinatorControllerDidRequestUnpauseSessionWithId(const std::string& sessionId) {
    // If nothing is paused, the id could not have come from AddNewSessionID. It is only logged,
    // and HasSessionPaused_ is left unchanged.
    if (pausedSessions_.empty()) {
        log::info("Session from applet");
        return;
    }
    // Only the first match is erased. An id added twice by AddNewSessionID needs two unpause
    // requests before the flag can drop.
    const auto found = std::find(pausedSessions_.begin(), pausedSessions_.end(), sessionId);
    if (found == pausedSessions_.end()) {
        log::info("Session wasn't found on paused list...");
    } else {
        pausedSessions_.erase(found);
        log::info("removed session from paused sessions list: {}", sessionId);
    }
    // The flag drops only once the list is empty. With two sessions paused, the first unpause
    // leaves it true.
    if (pausedSessions_.empty()) {
        HasSessionPaused_ = false;
        log::info("No more session paused, HasSessionPaused -> false");
    }
}

void ConsoleController::AddNewSessionID(const std::string& sessionId) {
    pausedSessions_.push_back(sessionId);
    HasSessionPaused_ = true;
}

void ConsoleController::AddViewerSession(const std::string& name, const std::string& email) {
    // The new entry becomes the only selected one in the bar.
    for (auto& entry : sessionsList_) entry.selected = false;
    sessionsList_.push_back({name, email, "", true});
    showSessionsList();
}

void ConsoleController::RemoveSessionFromList(const std::string& requestID) {
    // An empty id is never passed to the table, matching AddNewSessionOnDB, which never adds one.
    if (helper_ && !requestID.empty()) helper_->RemoveSession(requestID);
}

void ConsoleController::SelectTabMyPcs() { view_.showLeftTab(1); }

void ConsoleController::requestsCoordinatorControllerDidRequestRefresh() { refreshRequests(); }

void ConsoleController::requestsCoordinatorControllerDidRefresh(int64_t count) {
    std::string title = text("tab_requests");
    // A count of 0 shows the bare title. A count of 3 shows the title followed by " (3)".
    if (count != 0) title += " (" + std::to_string(count) + ")";
    view_.setText(ConsoleElement::btnTabRequests, title);
}

void ConsoleController::requestsCoordinatorControllerDidCommitConnectRequest(const LaunchRequest& request) {
    if (services_.launchApplication) services_.launchApplication(request);
}

// A failed request-list poll signs the technician out with no message.
void ConsoleController::requestsWithRequestsCoordinatorControllerDidFailedGetRequests() { HandleLogoutSession(true); }

// MARK: the devices pane and the sessions bar

void ConsoleController::myComputersController(const LaunchRequest& request) {
    if (services_.launchApplication) services_.launchApplication(request);
}

void ConsoleController::AddViewerSession(const std::string& name, const std::string& email,
                                         const std::string& requestID) {
    for (auto& entry : sessionsList_) entry.selected = false;
    sessionsList_.push_back({name, email, requestID, true});
    showSessionsList();
    // The table row is added after the bar entry. With an empty id, only the bar entry is made.
    AddNewSessionOnDB(requestID);
}

void ConsoleController::showSessionsList() {
    view_.showSessions({});
    view_.showSessions(sessionsList_);
}

void ConsoleController::windowDidBecomeMain() {
    for (auto& entry : sessionsList_) entry.selected = false;
    view_.showSessions(sessionsList_);
}

void ConsoleController::InitializeHelper() {
    // Each call replaces the helper. If CreateDB fails, this is only logged and the helper is
    // still kept and used.
    helper_ = std::make_unique<ProcessCommSQLiteHelper>(services_.library);
    if (helper_->CreateDB()) {
        log::info("Helper was initalized successfully...");
    } else {
        log::info("Helper was initalized, but DB wasn't created...");
    }
}

void ConsoleController::AddNewSessionOnDB(const std::string& requestID) {
    if (!helper_) {
        log::error("Error, helper is nil!!");
        return;
    }
    if (requestID.empty()) return;
    helper_->AddNewSession(Session{requestID, "0", "", "0"});
}

// Each bar entry's row is read by its request id, and entries without a row are skipped. Positions
// to drop are collected first and erased afterwards, so the loop's indices stay valid.
void ConsoleController::verifySessionsStatus() {
    if (!helper_) {
        log::error("Error, helper is nill");
        return;
    }
    std::vector<size_t> toRemove;
    for (size_t position = 0; position < sessionsList_.size(); ++position) {
        const std::string& id = sessionsList_[position].requestID;
        const auto row = helper_->GetSpecificSessionFromDB(id);
        if (!row) continue;
        // A row with status "0" and no pid means the viewer has not reported yet. Its nchecks
        // starts at "0" and rises by one per tick, so the 10th tick writes "10" and the 11th drops
        // the entry. An unreadable nchecks counts as 0 and is rewritten as "1".
        if (row->status == "0" && isEmptyText(row->pid)) {
            if (row->nchecks == std::to_string(kMaxNotConnectedChecks)) {
                log::info("Session with ID: {} not connected", id);
                toRemove.push_back(position);
            } else {
                const std::string old = row->nchecks.value_or("");
                log::info("Session with ID: {} not connected - nchecks: {}", id, old);
                const int64_t count = strictDecimal(row->nchecks).value_or(0);
                helper_->UpdateSpecificRow(id, {"nchecks"}, {std::to_string(count + 1)});
            }
        } else if (row->status == "1" && !isEmptyText(row->pid)) {
            // A process id that is not a plain positive number names no
            // process of ours: the session counts as ended.
            const auto pid = strictDecimal(row->pid);
            // strictDecimal already refuses signs, so the <= 0 test only catches a pid of "0",
            // which is treated as a process that is not running.
            if (!pid || *pid <= 0 || !services_.processIsRunning(*pid)) {
                log::info("Session with ID: {} is not running", id);
                toRemove.push_back(position);
            }
        } else if (row->status == "2") {
            log::info("Session with ID: {} disconnected", id);
            toRemove.push_back(position);
        }
    }
    std::vector<std::string> removedIds;
    // Positions were collected in ascending order, so erasing from the back keeps the remaining
    // positions valid. For example, with positions 1 and 3, position 3 is erased first and then
    // position 1.
    for (auto it = toRemove.rbegin(); it != toRemove.rend(); ++it) {
        log::info("ID to remove: {}", *it);
        removedIds.push_back(sessionsList_[*it].requestID);
        sessionsList_.erase(sessionsList_.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    // If nothing was dropped, no rows are deleted and the bar is not redrawn.
    if (toRemove.empty()) return;
    // A session that left the bar is never read again: its rows go, so the
    // table does not grow with every launch. Rows an entry still in the bar
    // is judged by stay.
    for (const auto& id : removedIds) {
        const bool stillShown = std::any_of(sessionsList_.begin(), sessionsList_.end(),
                                            [&](const auto& entry) { return entry.requestID == id; });
        if (!stillShown && !id.empty()) helper_->RemoveSession(id);
    }
    // The bar is redrawn only after all erasures and row deletions are done.
    showSessionsList();
}

}  // namespace console
