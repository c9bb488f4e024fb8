#pragma once

#include <memory>
#include <optional>

#include "viewer/portforwarding/NoxaPortForwardingSettings.h"
#include "viewer/portforwarding/PortForwardingListModel.h"

class QPushButton;
class QTableWidget;

namespace viewer {

class NoxaTunelSettingsManager;

// The port-forwarding rules of the computer in session, with New, Edit,
// Delete, Run Application and Close. Every change is saved at once through
// the rule manager, which restarts listening; the list follows the tunnel
// server's listen-start notice, so the ports in use show as they are
// chosen. The window deletes itself when closed.
class NoxaPortForwardingList final : public NoxaPopowerWindowConttoller,
                                     private NoxaPortForwardingSettingsDelegate {
public:
    NoxaPortForwardingList(WindowLanguage language, NoxaTunelSettingsManager& manager, QWidget* parent = nullptr);
    ~NoxaPortForwardingList() override;

    // Takes the manager's rules and shows them.
    void reload();

    // The window's buttons, as a click on them does.
    void onNew();
    void onEdit();
    void onDelete();
    void onRunApplication();
    void onClose();

    const PortForwardingListModel& model() const { return model_; }
    // The editor, once New or Edit made it.
    NoxaPortForwardingSettings* editor() const { return editor_; }

protected:
    bool event(QEvent* event) override;

private:
    void forwardingSettingsWindowComplete(NoxaPortForwardingSettings& editor) override;
    void forwardingSettingsWindowDiscard(NoxaPortForwardingSettings& editor) override;

    void buildWindow();
    void reloadTable();
    void updateButtonState();
    std::optional<size_t> selectedRow() const;
    void startEditing(const std::shared_ptr<NoxaTunelSettingItem>& rule);
    void stopObserving();

    WindowLanguage language_;
    NoxaTunelSettingsManager& manager_;
    PortForwardingListModel model_;
    // Lets a listen-start notice from another thread find the window only
    // while it exists: checked on the main thread, where it is destroyed.
    std::shared_ptr<NoxaPortForwardingList*> self_;
    uint64_t observer_ = 0;

    QTableWidget* tableView_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnRunApplication_ = nullptr;
    NoxaPortForwardingSettings* editor_ = nullptr;
};

}  // namespace viewer
