/*
 * Drives the launched-sessions strip without a window. items_ is kept newest first.
 * setLaunchedRequests compares it with the launcher's list and keeps each surviving item's state.
 * selected_ is copied into item states through setState, so only the selected item carries a
 * Selected look. updateFocusedRequest turns the launcher's active request into a selection and a
 * look. launchedApplicationLook maps each state to its colours.
 */
#include "console/launch/LaunchedApplicationsStripModel.h"

#include <algorithm>

namespace console {

void LaunchedApplicationsStripModel::setLaunchedRequests(const std::vector<LaunchRequest>& requests) {
    // Every shown request starts out as a candidate for removal; the ones still in the input are
    // struck off below.
    std::vector<LaunchRequest> toRemove = launchedRequests();
    for (const auto& request : requests) {
        if (itemFor(request)) {
            std::erase(toRemove, request);
            continue;
        }
        // Inserting at the front reverses the input: new [A, B] gives items_ [B, A]. A duplicate
        // in the input finds the item just added and is not added twice.
        items_.insert(items_.begin(), Item{request, LaunchedApplicationState::Normal});
    }
    for (const auto& request : toRemove) {
        std::erase_if(items_, [&](const Item& item) { return item.request == request; });
        // The selection is dropped with its item, so selected_ never names a request that is not
        // shown.
        if (selected_ == request) selected_.reset();
    }
}

std::vector<LaunchRequest> LaunchedApplicationsStripModel::launchedRequests() const {
    std::vector<LaunchRequest> requests;
    // Walking backwards gives oldest first: items_ [B, A] yields [A, B].
    for (auto item = items_.rbegin(); item != items_.rend(); ++item) requests.push_back(item->request);
    return requests;
}

LaunchedApplicationsStripModel::Item* LaunchedApplicationsStripModel::itemFor(const LaunchRequest& request) {
    // An empty request never matches, so setState on an empty selection does nothing.
    if (!request) return nullptr;
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.request == request; });
    return found != items_.end() ? &*found : nullptr;
}

void LaunchedApplicationsStripModel::setState(const LaunchRequest& request, LaunchedApplicationState state) {
    if (Item* item = itemFor(request)) item->state = state;
}

bool LaunchedApplicationsStripModel::setSelectedRequest(const LaunchRequest& request) {
    // Re-selecting the same request, or empty over empty, returns false and leaves every state as
    // it is.
    if (request == selected_) return false;
    // The old item goes back to Normal before the switch; if there is no old selection, this does
    // nothing.
    setState(selected_, LaunchedApplicationState::Normal);
    selected_ = request;
    setState(selected_, LaunchedApplicationState::Selected);
    return true;
}

void LaunchedApplicationsStripModel::updateFocusedRequest(const LaunchRequest& active) {
    // An active request that is not in the strip falls through every branch and changes nothing.
    if (active && active == selected_) {
        setState(selected_, LaunchedApplicationState::Selected);
    } else if (active && itemFor(active)) {
        setSelectedRequest(active);
    } else if (!active && selected_) {
        setState(selected_, LaunchedApplicationState::SelectedInactive);
    }
}

std::vector<LaunchedApplicationsStripModel::MenuItem> LaunchedApplicationsStripModel::contextMenuFor(
    const LaunchRequest& request) const {
    const std::vector<LaunchRequest> all = launchedRequests();
    std::vector<LaunchRequest> others = all;
    // If the request is not shown, "others" stays the same as "all".
    std::erase(others, request);
    // "Close Other Sessions" is enabled only when more than one item is shown.
    return {
        {"Close Session", true, {request}},
        {"Close Other Sessions", items_.size() > 1, others},
        {"Close All Sessions", true, all},
    };
}

LaunchedApplicationLook launchedApplicationLook(LaunchedApplicationState state) {
    using noxa::ui::colorWithHex;
    switch (state) {
        case LaunchedApplicationState::Selected:
            return {colorWithHex(0x0079AA), colorWithHex(0xFFFFFF), colorWithHex(0xFFFFFF)};
        case LaunchedApplicationState::SelectedInactive:
            // A grey border keeps the white button apart from a light bar.
            return {colorWithHex(0xFFFFFF), colorWithHex(0x3C4148), colorWithHex(0xAAB2BD)};
        // Normal uses the look after the switch, and so does any value outside the enum.
        case LaunchedApplicationState::Normal:
            break;
    }
    // A slate grey: white text reads on it, and it is neither the light
    // bar nor the dark window that the strip may sit in.
    return {colorWithHex(0x5F6873), colorWithHex(0xFFFFFF), colorWithHex(0xFFFFFF)};
}

}  // namespace console
