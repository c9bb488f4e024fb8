#pragma once

#include <QWidget>

#include <vector>

#include "console/launch/LaunchedApplicationsStripModel.h"
#include "console/launch/VornLaunchedApplicationsController.h"
#include "console/launchui/VornLaunchedApplicationView.h"

class QHBoxLayout;
class QMenu;
class QScrollArea;

namespace console {

// The older console window's strip of launched sessions: one session
// button per launched viewer, newest first, in a horizontal scroll view
// whose height gives the buttons theirs. A click selects a session (and
// so brings its viewer forward); a right click, or a click with Control,
// opens its menu of closing choices.
//
// Threads: main thread only.
class VornLaunchedApplicationsViewController final : public QWidget,
                                                     public LaunchedApplicationsStrip,
                                                     private VornLaunchedApplicationViewDelegate {
public:
    explicit VornLaunchedApplicationsViewController(QWidget* parent = nullptr);

    void setDelegate(VornLaunchedApplicationsViewControllerDelegate* delegate) override { delegate_ = delegate; }
    void setLaunchedRequests(const std::vector<LaunchRequest>& requests) override;
    void updateFocusedRequest(const LaunchRequest& active) override;
    void setSelectedRequest(const LaunchRequest& request);

    std::vector<LaunchRequest> launchedRequests() const { return model_.launchedRequests(); }
    const LaunchRequest& selectedRequest() const { return model_.selectedRequest(); }
    // The session buttons, in the order shown.
    std::vector<VornLaunchedApplicationView*> applicationViews() const;
    VornLaunchedApplicationView* applicationViewForRequest(const LaunchRequest& request) const;
    // The context menu of a session button, not yet shown; owned by the
    // caller.
    QMenu* contextMenuFor(VornLaunchedApplicationView& view);

    // Shows launch failures as the kit's warning alert over this strip's
    // window.
    LaunchFailureAlert alertPresenter();

private:
    void launchedApplicationView(VornLaunchedApplicationView& view, bool rightButton, const QPoint& globalPos) override;
    void applyStates();

    VornLaunchedApplicationsViewControllerDelegate* delegate_ = nullptr;
    LaunchedApplicationsStripModel model_;
    QScrollArea* scrollView_ = nullptr;
    QWidget* stack_ = nullptr;
    QHBoxLayout* stackLayout_ = nullptr;
};

}  // namespace console
