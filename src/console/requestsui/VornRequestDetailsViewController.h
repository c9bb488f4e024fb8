#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "console/requests/ClassicRequestPanes.h"

class QFormLayout;
class QLabel;
class QPushButton;

namespace console {

// The classic details pane's view: a heading, a form of captions and
// values whose queue, group and transfer rows hide when they do not apply,
// and the accept, reject and transfer buttons.
class VornRequestDetailsView : public QWidget {
public:
    enum Row { CustomerNumber, CustomerName, CustomerEmail, ComputerDomain, ComputerName, ProblemDescription,
               RequestQueue, ComputerGroup, TransferedRequest, TransferedComment, RowCount };

    explicit VornRequestDetailsView(QWidget* parent = nullptr);
    void reloadAllWithRequestData(const VornRequestData& request);
    // The grid row whose caption is `label`; none for another label.
    std::optional<int> rowForDescriptionLabel(const QLabel* label) const;
    bool isRowVisible(Row row) const;
    QLabel* valueLabel(Row row) const { return values_[row]; }
    QPushButton* btnAccept;
    QPushButton* btnCancel;
    QPushButton* btnTransfer;
    QLabel* lblSupportRequest;

private:
    QFormLayout* form_;
    std::vector<QLabel*> descriptionLabels_;
    std::vector<QLabel*> values_;
};

// The classic details pane: shows the selected request, refills it when an
// update touches it, asks before a reject, and hands the three buttons to
// the coordinator.
//
// Threads: main thread only.
class VornRequestDetailsViewController final : public VornRequestDetailsPane {
public:
    explicit VornRequestDetailsViewController(QWidget* parent = nullptr);
    ~VornRequestDetailsViewController() override;

    VornRequestDetailsView* mainView() const { return mainView_; }

    void setDelegate(VornRequestDetailsViewControllerDelegate* delegate) override { delegate_ = delegate; }
    void setRequestData(const std::shared_ptr<VornRequestData>& request) override;
    std::shared_ptr<VornRequestData> requestData() const override { return requestData_; }
    void handleUpdate(const VornRequestsUpdate& update) override;

    void btnAcceptClick();
    void btnCancelClick();
    void btnTransferClick();
    void setDetailsHidden(bool hidden);
    void configureDetailView();

private:
    QPointer<VornRequestDetailsView> mainView_;
    VornRequestDetailsViewControllerDelegate* delegate_ = nullptr;
    std::shared_ptr<VornRequestData> requestData_;
    // Answers of an open confirmation find the controller gone through it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace console
