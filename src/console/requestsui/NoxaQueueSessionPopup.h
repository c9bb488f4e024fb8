#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backend/VornRequestCommunicationRoutines.h"


class QStandardItemModel;
class QTreeView;

namespace console {

class NoxaButton;
class NoxaCheckBox;
class NoxaTextField;
class VornRequestCommunicationRoutinesController;
struct UserData;

// The sheet that picks a queue from the back end's destinations
// ("0x000000A0"): the tree under one root, shown expanded, and a button
// enabled exactly while a destination is selected. The transfer variant
// adds a comment and an urgent flag.
//
// Threads: main thread only.
class NoxaQueueSessionPopup : public QDialog {
public:
    // `type` 0 the global queue, 1 a department, 2 a technician; the
    // identifier is none for the fixed destinations.
    using Confirm = std::function<void(unsigned type, const std::optional<std::string>& requestId,
                                       const std::optional<std::string>& identifier, const std::string& name)>;

    // `transfer` adds the comment and the urgent flag. The tree is asked
    // for at once, on `url` (empty: the endpoints manager's page).
    NoxaQueueSessionPopup(std::shared_ptr<UserData> userData, std::optional<std::string> requestId, bool transfer,
                          const std::string& url, QWidget* parent);
    ~NoxaQueueSessionPopup() override;

    Confirm onConfirm;
    // Cancelling only.
    std::function<void()> onClosed;

    void refreshData();
    // The answer's destinations (none: the answer failed).
    void showDestinations(const std::optional<std::vector<TransferDestinationItem>>& destinations);
    void updateButtonState();
    void onChoseButton();
    void onCloseButton();

    std::string transferComment() const;
    bool transferUrgent() const;
    // Left off, the urgent flag may be set.
    bool transferCanBeUrgent = false;

    QTreeView* outlineView() const { return outlineView_; }
    NoxaButton* transferButton() const { return transferButton_; }
    NoxaTextField* commentField() const { return commentField_; }
    NoxaCheckBox* urgentCheck() const { return urgentCheck_; }

private:
    class Link;
    const TransferDestinationItem* selectedItem() const;

    std::shared_ptr<UserData> userData_;
    std::optional<std::string> requestId_;
    std::shared_ptr<Link> link_;
    std::shared_ptr<VornRequestCommunicationRoutinesController> routines_;
    // The shown tree's nodes; the model's rows point into it.
    std::vector<TransferDestinationItem> destinations_;
    bool loaded_ = false;
    QTreeView* outlineView_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    NoxaButton* transferButton_ = nullptr;
    NoxaTextField* commentField_ = nullptr;
    NoxaCheckBox* urgentCheck_ = nullptr;
};

}  // namespace console
