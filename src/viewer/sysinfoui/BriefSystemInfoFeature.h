#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "viewer/app/sessionwindow/SessionWindowFeature.h"
#include "viewer/session/SessionRecords.h"
#include "viewer/sysinfo/QuickDashboard.h"
#include "viewer/sysinfoui/NoxaBriefSystemInfoViewController.h"

namespace viewer {

// What the brief system-information panel needs of the session window;
// the program fills it from the window's controller.
struct BriefSystemInfoHost {
    // The session window, which owns the panel.
    std::function<QWidget*()> window;
    // The system-information button the panel opens below.
    std::function<QWidget*()> anchor;
    // The session's request details as the technician last saw them.
    std::function<std::optional<RequestDetailsModel>()> requestDetails;
    // Keeps the edited details as the session's and saves them to the back
    // end (or tells why not).
    std::function<void(const RequestDetailsModel&)> saveRequestDetails;
    QuickDashboardTexts texts;
};

// The system-information button's panel on the session window: every click
// shows it with the latest quick dashboard of the remote computer and the
// session's request details; every new quick dashboard from the chat
// reaches it, making it when needed. The panel is made once per window;
// the request-details tab stays only in the launch flavours that have
// request details (standalone, its reserved twin and the second brand).
//
// Threads: main thread, except `didUpdateQuickDashboardModel`, which any
// thread calls and which moves to the main queue.
class BriefSystemInfoFeature final : public SessionWindowFeature,
                                     public std::enable_shared_from_this<BriefSystemInfoFeature> {
public:
    // The remote platform of a Mac (`ServerSessionData::sessionType`).
    static constexpr int32_t kMacPlatform = 1;

    explicit BriefSystemInfoFeature(BriefSystemInfoHost host);

    static bool requestDetailsEnabledFor(int32_t flavour);
    // A copy of the record marked as a Mac's, or not, by the session's
    // remote platform.
    static std::shared_ptr<const QuickDashboard> markedForPlatform(const std::shared_ptr<const QuickDashboard>& record,
                                                                   int32_t platform);

    // SessionWindowFeature
    void sessionInterfaceBuilt(const SessionWindowContext& context) override;
    bool popoverOperation(std::string_view operation, std::string_view argument) override;

    // The system-information button was clicked.
    void systemInfoButtonClicked();
    // The chat has a new quick dashboard; any thread.
    void didUpdateQuickDashboardModel(std::shared_ptr<const QuickDashboard> record);

    // Null until first needed.
    NoxaBriefSystemInfoViewController* panel() const { return panel_; }

private:
    NoxaBriefSystemInfoViewController& ensurePanel();

    BriefSystemInfoHost host_;
    int32_t flavour_ = 0;
    int32_t platform_ = 0;
    std::shared_ptr<const QuickDashboard> latest_;
    QPointer<NoxaBriefSystemInfoViewController> panel_;
};

}  // namespace viewer
