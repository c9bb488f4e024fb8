#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "viewer/app/dialogs/NoxaRequestDetailsView.h"
#include "viewer/session/SessionRecords.h"
#include "viewer/sysinfo/QuickDashboard.h"
#include "viewer/sysinfoui/NoxaQuickDashboardView.h"

class QTabWidget;

namespace viewer {

// The small panel that the system-information button opens below itself:
// the remote computer's quick dashboard in its first tab and, where the
// session has request details to edit, the request-details form in a
// second. It closes on a click outside it and is shown again, with the
// same tabs, on the next click.
//
// Threads: main thread only.
class NoxaBriefSystemInfoViewController final : public QWidget {
public:
    using SaveHandler = std::function<void(const RequestDetailsModel&)>;

    // `requestDetailsEnabled` keeps the request-details tab; it is fixed
    // for the panel's life. `onSave` takes the form's model when the
    // technician saves it.
    NoxaBriefSystemInfoViewController(bool requestDetailsEnabled, QuickDashboardTexts texts, SaveHandler onSave,
                                      QWidget* parent = nullptr);

    bool requestDetailsEnabled() const { return requestDetailsEnabled_; }

    void setQuickDashboardModel(std::shared_ptr<const QuickDashboard> record);
    const std::shared_ptr<const QuickDashboard>& quickDashboardModel() const { return quickDashboardModel_; }
    void setRequestDetailsModel(std::optional<RequestDetailsModel> model);
    const std::optional<RequestDetailsModel>& requestDetailsModel() const { return requestDetailsModel_; }

    // Opens the panel with its top edge centred below `anchor` (or the
    // parent, or where it stands), kept inside the session window.
    void showBelow(const QWidget* anchor);

    QTabWidget* tabView() const { return tabView_; }
    NoxaQuickDashboardView* quickDashboardView() const { return quickDashboardView_; }
    NoxaRequestDetailsView* requestDetailsView() const { return requestDetailsView_; }

private:
    void applyLocalization();
    void updateDashboardView();
    void updateRequestDetailsView();

    const bool requestDetailsEnabled_;
    QuickDashboardTexts texts_;
    SaveHandler onSave_;
    std::shared_ptr<const QuickDashboard> quickDashboardModel_;
    std::optional<RequestDetailsModel> requestDetailsModel_;
    QTabWidget* tabView_ = nullptr;
    QPointer<NoxaQuickDashboardView> quickDashboardView_;
    QPointer<NoxaRequestDetailsView> requestDetailsView_;
};

}  // namespace viewer
