/*
 * Keeps the bar of viewer buttons in step with the list of active launch requests. update compares
 * each new list by request id with the remembered connectionRequests_, and only when they differ
 * does it rebuild the buttons, whose tags are positions in that list. requestForTag and
 * requestsToClose read the same remembered list, so tags stay valid until the next rebuild.
 */
#include "console/devices/ViewersBarModel.h"

namespace console {

namespace {

// A null request has no id, so two nulls, or two requests without an id, compare equal.
std::optional<std::string> idOf(const LaunchRequest& request) { return request ? request->_id : std::nullopt; }

// Gives the first position whose id equals the selected one's. A selected request without an id
// therefore matches the first active entry that is null or has no id.
std::optional<int64_t> tagOfSelected(const std::vector<LaunchRequest>& active, const LaunchRequest& selected) {
    if (!selected) return std::nullopt;
    for (size_t i = 0; i < active.size(); ++i) {
        if (idOf(active[i]) == idOf(selected)) return static_cast<int64_t>(i);
    }
    return std::nullopt;
}

}  // namespace

ViewersBarModel::Refresh ViewersBarModel::update(const std::vector<LaunchRequest>& active, const LaunchRequest& selected,
                                                 bool barHidden) {
    Refresh refresh;
    // An empty list counts as unchanged only while the bar is hidden. Example: remembered [] and
    // active [] with barHidden false give same = false, so a rebuild with no buttons follows.
    // Order matters, so [A,B] against [B,A] also rebuilds.
    bool same = (!active.empty() || barHidden) && active.size() == connectionRequests_.size();
    for (size_t i = 0; same && i < active.size(); ++i) same = idOf(active[i]) == idOf(connectionRequests_[i]);
    // Selection and holder visibility are worked out before the early return, so they are fresh
    // even when no rebuild happens.
    refresh.selectTag = tagOfSelected(active, selected);
    refresh.holderHidden = active.empty();
    if (same) return refresh;

    refresh.rebuild = true;
    const auto textOr = [this](const std::optional<std::string>& text) {
        return text && !text->empty() ? *text : unknownText_;
    };
    for (size_t i = 0; i < active.size(); ++i) {
        const auto& request = active[i];
        refresh.buttons.push_back({static_cast<int64_t>(i), textOr(request ? request->computerdomain : std::nullopt),
                                   textOr(request ? request->computername : std::nullopt)});
    }
    // The list is stored only on a rebuild. When the ids match, the earlier request objects stay
    // stored even if the new objects differ.
    connectionRequests_ = active;
    return refresh;
}

LaunchRequest ViewersBarModel::requestForTag(int64_t tag) const {
    if (tag < 0 || static_cast<size_t>(tag) >= connectionRequests_.size()) return nullptr;
    return connectionRequests_[static_cast<size_t>(tag)];
}

// Close-all needs no target button; the other entries do.
bool ViewersBarModel::menuItemEnabled(int menuTag, bool hasTarget) { return menuTag == kCloseAllSessions || hasTarget; }

std::vector<LaunchRequest> ViewersBarModel::requestsToClose(int menuTag, std::optional<int64_t> targetTag) const {
    const LaunchRequest target = targetTag ? requestForTag(*targetTag) : nullptr;
    switch (menuTag) {
        case kCloseSession:
            return target ? std::vector<LaunchRequest>{target} : std::vector<LaunchRequest>{};
        // Others are chosen by pointer, not by id. A tag outside the list gives no target and so
        // closes nothing.
        case kCloseOtherSessions: {
            if (!target) return {};
            std::vector<LaunchRequest> others;
            for (const auto& request : connectionRequests_) {
                if (request != target) others.push_back(request);
            }
            return others;
        }
        case kCloseAllSessions:
            return connectionRequests_;
        default:
            return {};
    }
}

}  // namespace console
