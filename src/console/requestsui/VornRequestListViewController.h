#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "console/requests/ClassicRequestPanes.h"
#include "platform/Timer.h"

class QLabel;
class QListWidget;
class QToolButton;

namespace console {

class VornRequestListCellView;

class VornRequestListCellViewDelegate {
public:
    virtual ~VornRequestListCellViewDelegate() = default;
    virtual void onTransferButtomClickedFor(const std::shared_ptr<UserData>& userData, const std::string& requestId) = 0;
    // The row's urgent toggle; the list marks the request.
    virtual void urgentImageViewClick(VornRequestListCellView& cell) = 0;
};

// One row of the classic request list: the queue's picture, the title with
// the waiting time, a description, the paused mark and the urgent and
// transfer buttons.
class VornRequestListCellView : public QFrame {
public:
    static constexpr int kRowHeight = 60;

    explicit VornRequestListCellView(VornRequestListCellViewDelegate* delegate, QWidget* parent = nullptr);
    void configureWithRequestData(const std::shared_ptr<VornRequestData>& request, bool selected,
                                  const std::shared_ptr<UserData>& userData);
    void updateTitleWithDate(VornRequestData::Clock::time_point now);
    // The urgent button's picture from the request's current mark.
    void updateUrgentImage();
    void setSelectedLook(bool selected);

    std::shared_ptr<VornRequestData> requestData() const { return requestData_.lock(); }
    std::shared_ptr<UserData> userData() const { return userData_.lock(); }
    QLabel* titleTextField() const { return titleTextField_; }
    QLabel* descriptionTextField() const { return descriptionTextField_; }
    QLabel* pauseButton() const { return pauseButton_; }
    QToolButton* urgentButton() const { return urgentButton_; }
    QToolButton* transferButton() const { return transferButton_; }
    // The names of the pictures shown, for tests and logs.
    const std::string& imageName() const { return imageName_; }
    const std::string& urgentImageName() const { return urgentImageName_; }
    const std::string& transferImageName() const { return transferImageName_; }

private:
    VornRequestListCellViewDelegate* delegate_;
    std::weak_ptr<VornRequestData> requestData_;
    std::weak_ptr<UserData> userData_;
    QLabel* requestImageView_;
    QLabel* titleTextField_;
    QLabel* descriptionTextField_;
    QLabel* pauseButton_;
    QToolButton* urgentButton_;
    QToolButton* transferButton_;
    std::string imageName_;
    std::string urgentImageName_;
    std::string transferImageName_;
};

// The classic console window's request list: its own ordered copy of the
// queue, changed only by the differences' updates (new requests at the
// top), the waiting times counted up every second while it has rows, the
// selection told to the coordinator, and the rows' urgent toggle and
// transfer button.
//
// Threads: main thread only; the 1 s tick runs on the main queue.
class VornRequestListViewController final : public VornRequestListPane,
                                            public VornRequestListCellViewDelegate,
                                            public std::enable_shared_from_this<VornRequestListViewController> {
public:
    static constexpr auto kTickInterval = std::chrono::seconds(1);

    // `webServiceURL` empty: the endpoints manager's page (for the urgent
    // mark).
    explicit VornRequestListViewController(std::string webServiceURL = {}, QWidget* parent = nullptr);
    ~VornRequestListViewController() override;

    QWidget* view() const { return view_; }
    QListWidget* requestsTableView() const { return requestsTableView_; }
    QLabel* noDataLabel() const { return noDataLabel_; }
    const RequestList& requests() const { return requests_; }
    const std::shared_ptr<VornRequestData>& selectedRequestData() const { return selectedRequestData_; }
    bool timerRunning() const { return timer_.isValid(); }
    VornRequestListCellView* cellAt(size_t row) const;
    void selectRow(std::optional<size_t> row);

    void setDelegate(VornRequestsListViewControllerDelegate* delegate) override { delegate_ = delegate; }
    void setRoutinesController(std::weak_ptr<VornRequestCommunicationRoutinesController> runner) override {
        routinesController_ = std::move(runner);
    }
    void handleUpdate(const VornRequestsUpdate& update) override;
    void deselectAll() override;
    void notificationsControllerDidActivateNotificationForRequestWithId(VornNotificationsController& controller,
                                                                       const std::string& requestId) override;

    void onTransferButtomClickedFor(const std::shared_ptr<UserData>& userData, const std::string& requestId) override;
    void urgentImageViewClick(VornRequestListCellView& cell) override;

private:
    void selectionDidChange();
    void reselect();
    void startTimer();
    void stopTimer();
    void tick();
    std::optional<size_t> rowOfSelected() const;
    void showError(const std::string& textKey);

    std::string webServiceURL_;
    QPointer<QWidget> view_;
    QListWidget* requestsTableView_;
    QLabel* noDataLabel_;
    VornRequestsListViewControllerDelegate* delegate_ = nullptr;
    std::weak_ptr<VornRequestCommunicationRoutinesController> routinesController_;
    std::shared_ptr<VornRequestData> selectedRequestData_;
    RequestList requests_;
    platform::Timer timer_;
    bool reloading_ = false;
};

}  // namespace console
