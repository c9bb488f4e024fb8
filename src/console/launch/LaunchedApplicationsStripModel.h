#pragma once

#include <string>
#include <vector>

#include "console/launch/VornApplicationsLauncher.h"
#include "noxautils/ui/Color.h"

namespace console {

// The look of one session button of the launched-sessions strip.
enum class LaunchedApplicationState {
    Normal = 0,
    Selected = 1,
    // Selected while no viewer is the active program (the console is).
    SelectedInactive = 2,
};

// The colours of a session button in a state: its fill, its text and
// icon, its border. The text stays readable on the fill (contrast of at
// least 4.5 to 1), and the fill stands out from the console's light and
// dark windows alike.
struct LaunchedApplicationLook {
    noxa::ui::Color background;
    noxa::ui::Color text;
    noxa::ui::Color border;
};
LaunchedApplicationLook launchedApplicationLook(LaunchedApplicationState state);

// The decisions of the launched-sessions strip, without a window: which
// sessions it shows (newest first), which one is selected and how each
// looks, and what its context menu offers.
//
// Threads: main thread only.
class LaunchedApplicationsStripModel {
public:
    struct Item {
        LaunchRequest request;
        LaunchedApplicationState state = LaunchedApplicationState::Normal;
    };
    struct MenuItem {
        std::string titleKey;  // language key
        bool enabled;
        std::vector<LaunchRequest> closes;
    };

    // Mirrors the launcher's list: a request already shown keeps its item,
    // a new one is put first, a gone one is dropped.
    void setLaunchedRequests(const std::vector<LaunchRequest>& requests);
    // The requests shown, in the order they were added.
    std::vector<LaunchRequest> launchedRequests() const;
    // Shown order: newest first.
    const std::vector<Item>& items() const { return items_; }

    // Selects `request` (the old selection goes back to normal); true when
    // the selection changed.
    bool setSelectedRequest(const LaunchRequest& request);
    // The launcher's active request: none while no viewer is active, which
    // leaves the selection shown as inactive.
    void updateFocusedRequest(const LaunchRequest& active);
    const LaunchRequest& selectedRequest() const { return selected_; }

    // The context menu of a session: "Close Session", "Close Other
    // Sessions" (only with more than one shown) and "Close All Sessions".
    std::vector<MenuItem> contextMenuFor(const LaunchRequest& request) const;

    Item* itemFor(const LaunchRequest& request);

private:
    void setState(const LaunchRequest& request, LaunchedApplicationState state);

    std::vector<Item> items_;
    LaunchRequest selected_;
};

}  // namespace console
