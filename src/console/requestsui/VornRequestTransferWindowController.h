#pragma once

#include <QDialog>
#include <QPointer>

#include <string>
#include <vector>

#include "console/requests/ClassicRequestPanes.h"
#include "console/requests/VornRequestTransferRules.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace console {

// The classic transfer window: the destinations as a tree under one root,
// a comment and the urgent box.
class VornRequestTransferWindow : public QDialog {
public:
    explicit VornRequestTransferWindow(QWidget* parent = nullptr);
    QPlainTextEdit* tvComment;
    QPushButton* btnTransferOk;
    QPushButton* btnTransferCancel;
    QCheckBox* cbUrgent;
    QTreeWidget* ovTransfer;
    QLabel* tfComment;
    QLabel* tfTransferSession;
    QLabel* tfTransferSessionDetails;
};

// Offers the destinations of one transfer and answers the chosen one as a
// recipient type and identifier. OK is enabled only while a destination
// (the global queue, a department or a technician) is selected, and every
// transfer starts with an empty comment.
//
// Threads: main thread only.
class VornRequestTransferWindowController final : public VornRequestTransferPane {
public:
    // `parent`: the window the sheet opens over.
    explicit VornRequestTransferWindowController(QWidget* parent = nullptr);
    ~VornRequestTransferWindowController() override;

    VornRequestTransferWindow* transferWindow() const { return window_; }
    const std::vector<VornTransferTreeRow>& rows() const { return rows_; }
    const std::string& requestId() const { return requestId_; }
    // Selects the tree row at `index` of `rows()`.
    void selectRow(size_t index);
    // Without a parent window, the sheet opens over the window that holds
    // `anchor` at the time.
    void setSheetAnchor(QWidget* anchor) { anchor_ = anchor; }

    void setDelegate(VornRequestTransferWindowControllerDelegate* delegate) override { delegate_ = delegate; }
    void setTransferCanBeUrgent(bool canBeUrgent) override;
    void setTransferData(const std::vector<TransferDestinationItem>& destinations) override;
    void setRequestId(const std::string& requestId) override { requestId_ = requestId; }
    void setUrgent(bool urgent) override;
    bool urgent() const override;
    std::string comment() const override;
    void beginSheet() override;
    void endSheet() override;

    void btnTransferOkClick();
    void btnTransferCancelClick();

private:
    std::optional<size_t> selectedRow() const;
    void selectionDidChange();

    QPointer<VornRequestTransferWindow> window_;
    QPointer<QWidget> anchor_;
    VornRequestTransferWindowControllerDelegate* delegate_ = nullptr;
    std::vector<TransferDestinationItem> transferData_;
    std::vector<VornTransferTreeRow> rows_;
    std::vector<QTreeWidgetItem*> items_;
    std::string requestId_;
};

}  // namespace console
