#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <map>
#include <memory>

#include "viewer/app/dialogs/NoxaTransferSessionWindowController.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace viewer {

// The session-transfer window on screen: titles, the tree of departments
// and technicians (each row the icon of its kind and the name), the
// comment field and the Cancel, Transfer and Invite buttons. Every
// decision is its controller's; the window shows what it is told and
// reports the technician's choices. It is shown as a child window above
// the session window, centred on it, and deletes itself once closed.
//
// Threads: main thread only.
class TransferSessionWindow final : public QDialog, public NoxaTransferSessionWindowController::View {
public:
    TransferSessionWindow(std::shared_ptr<NoxaTransferSessionWindowController> controller, QWidget* parent);
    ~TransferSessionWindow() override;

    // Shows the window over `parent`, centred on it, and loads it.
    void presentFromWindow(QWidget* parent);

    // NoxaTransferSessionWindowController::View
    void setTransferEnabled(bool enabled) override;
    void setInviteEnabled(bool enabled) override;
    void reloadTree(std::shared_ptr<const NoxaTransferSessionNode> root) override;
    bool hasSelectedRow() const override;
    std::shared_ptr<const NoxaTransferSessionNode> selectedNode() const override;
    std::string commentText() const override;
    void showErrorSheet(const NoxaTransferSessionWindowController::ErrorSheet& sheet,
                        std::function<void(int64_t)> onEnd) override;
    void closeWindow() override;

    // For tests.
    QTreeWidget* treeView() const { return treeView_; }
    QLineEdit* commentTextField() const { return commentTextField_; }
    QPushButton* closeButton() const { return closeButton_; }
    QPushButton* transferToButton() const { return transferToButton_; }
    QPushButton* inviteToJoinButton() const { return inviteToJoinButton_; }
    QMessageBox* errorSheet() const { return errorSheet_; }
    // The row showing `node`; none when no row shows it.
    QTreeWidgetItem* itemFor(const NoxaTransferSessionNode* node) const;

protected:
    void reject() override;

private:
    QTreeWidgetItem* addItem(const std::shared_ptr<const NoxaTransferSessionNode>& node, QTreeWidgetItem* parent);

    std::shared_ptr<NoxaTransferSessionWindowController> controller_;
    QLabel* mainTitle_ = nullptr;
    QLabel* secondaryTitle_ = nullptr;
    QLabel* commentTitle_ = nullptr;
    QTreeWidget* treeView_ = nullptr;
    QLineEdit* commentTextField_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* transferToButton_ = nullptr;
    QPushButton* inviteToJoinButton_ = nullptr;
    QPointer<QMessageBox> errorSheet_;
    std::map<const QTreeWidgetItem*, std::shared_ptr<const NoxaTransferSessionNode>> nodes_;
    bool closing_ = false;
};

}  // namespace viewer
