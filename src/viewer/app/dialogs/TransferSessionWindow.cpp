/*
 * Shows the session-transfer dialog and passes its events to a shared controller, which also
 * drives the dialog through its View calls. The constructor builds every widget once, makes this
 * window the controller's view, and connects each button and each selection change to the
 * controller. reloadTree rebuilds the tree from a node hierarchy and records each tree item
 * against its node in nodes_; selectedNode and itemFor read that map. presentFromWindow shows the
 * window and then calls the controller's windowDidLoad. closing_ is shared by closeWindow and
 * reject, so a close the controller asked for does not call the controller's cancel.
 */
#include "viewer/app/dialogs/TransferSessionWindow.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "noxautils/uiqt/QtText.h"
#include "viewer/app/dialogs/WarningSheet.h"
#include "viewer/widgets/NoxaButton.h"
#include "noxautils/uiqt/NoxaIconView.h"

namespace viewer {

namespace {

using noxa::ui::toQString;
using noxa::ui::NoxaIconView;

// Point sizes of the icon glyph and the name label in every tree row.
constexpr double kIconFontSize = 13;
constexpr int kNameFontSize = 15;

// One row: the icon of the node's kind, a space and the node's name.
QWidget* rowView(const NoxaTransferSessionNode& node) {
    auto* row = new QWidget();
    row->setObjectName("Cell");
    auto* layout = new QHBoxLayout(row);
    // No margins, so the row's contents fill the whole tree cell.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new NoxaIconView(row);
    icon->setIconName(toQString(NoxaTransferSessionWindowController::iconNameForType(node.type)));
    icon->setFontSize(kIconFontSize);
    // A fixed 20×20 icon keeps the names in all rows at the same horizontal offset.
    icon->setFixedSize(20, 20);
    // The leading space separates the name from the icon.
    auto* name = new QLabel(" " + toQString(node.name), row);
    QFont font = name->font();
    font.setPointSize(kNameFontSize);
    name->setFont(font);
    layout->addWidget(icon);
    // Stretch factor 1 gives the name all the width the icon does not use.
    layout->addWidget(name, 1);
    return row;
}

}  // namespace

TransferSessionWindow::TransferSessionWindow(std::shared_ptr<NoxaTransferSessionWindowController> controller,
                                             QWidget* parent)
    : QDialog(parent, Qt::Dialog), controller_(std::move(controller)) {
    setObjectName("NoxaTransferSessionWindowController");
    // The dialog deletes itself when closed, so no raw pointer to it may be used after that; the
    // destructor then detaches it from the controller.
    setAttribute(Qt::WA_DeleteOnClose);
    // The texts are read once from the controller; the main title is also used as the window
    // title.
    const auto texts = NoxaTransferSessionWindowController::applyTranslations();
    setWindowTitle(toQString(texts.mainTitle));
    auto* layout = new QVBoxLayout(this);
    mainTitle_ = new QLabel(toQString(texts.mainTitle), this);
    secondaryTitle_ = new QLabel(toQString(texts.secondaryTitle), this);
    treeView_ = new QTreeWidget(this);
    treeView_->setHeaderHidden(true);
    treeView_->setSelectionMode(QAbstractItemView::SingleSelection);
    commentTitle_ = new QLabel(toQString(texts.commentTitle), this);
    commentTextField_ = new QLineEdit(this);
    // With autoDefault off, pressing Enter in the comment field does not click any of these
    // buttons.
    const auto textButton = [this](const std::string& title) {
        auto* button = new NoxaButton(this);
        button->applyTextBasedSettings();
        button->setTitle(toQString(title));
        button->setAutoDefault(false);
        return button;
    };
    closeButton_ = textButton(texts.cancelButton);
    transferToButton_ = textButton(texts.transferButton);
    inviteToJoinButton_ = textButton(texts.inviteButton);
    layout->addWidget(mainTitle_);
    layout->addWidget(secondaryTitle_);
    // Stretch factor 1 gives the tree all the spare vertical space.
    layout->addWidget(treeView_, 1);
    layout->addWidget(commentTitle_);
    layout->addWidget(commentTextField_);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(closeButton_);
    // The stretch keeps Cancel on the left and pushes Invite and Transfer to the right.
    buttons->addStretch(1);
    buttons->addWidget(inviteToJoinButton_);
    buttons->addWidget(transferToButton_);
    layout->addLayout(buttons);
    resize(420, 480);

    // The view is set before the signals are connected, so the controller already has a view when
    // the first click or selection change reaches it.
    controller_->setView(this);
    connect(closeButton_, &QPushButton::clicked, this, [this] { controller_->cancel(); });
    connect(transferToButton_, &QPushButton::clicked, this, [this] { controller_->transferTo(); });
    connect(inviteToJoinButton_, &QPushButton::clicked, this, [this] { controller_->inviteToJoin(); });
    // A click can emit both this signal and itemSelectionChanged, so the controller may hear about
    // one change twice; each time, selectionWillChange runs before selectionDidChange.
    connect(treeView_, &QTreeWidget::currentItemChanged, this, [this] {
        controller_->selectionWillChange();
        controller_->selectionDidChange();
    });
    connect(treeView_, &QTreeWidget::itemSelectionChanged, this, [this] {
        controller_->selectionWillChange();
        controller_->selectionDidChange();
    });
}

// The controller is shared and may outlive the window, so its view pointer is cleared here to stop
// calls into a destroyed window.
TransferSessionWindow::~TransferSessionWindow() { controller_->setView(nullptr); }

// Centres on the parent's geometry: with the parent at (100, 100) sized 800×600 and this window at
// 420×480, it moves to (100+400−210, 100+300−240) = (290, 160). The controller's windowDidLoad
// runs only after the window is shown.
void TransferSessionWindow::presentFromWindow(QWidget* parent) {
    if (parent) {
        const QRect frame = parent->geometry();
        move(frame.x() + frame.width() / 2 - width() / 2, frame.y() + frame.height() / 2 - height() / 2);
    }
    show();
    raise();
    activateWindow();
    controller_->windowDidLoad();
}

void TransferSessionWindow::setTransferEnabled(bool enabled) { transferToButton_->setEnabled(enabled); }

void TransferSessionWindow::setInviteEnabled(bool enabled) { inviteToJoinButton_->setEnabled(enabled); }

QTreeWidgetItem* TransferSessionWindow::addItem(const std::shared_ptr<const NoxaTransferSessionNode>& node,
                                                QTreeWidgetItem* parent) {
    // A null parent puts the item at the top level of the tree.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(treeView_);
    // The map holds the node's shared pointer, so the node stays alive while its row is shown.
    nodes_[item] = node;
    treeView_->setItemWidget(item, 0, rowView(*node));
    // Headings always get an expand indicator, even when they have no children.
    item->setChildIndicatorPolicy(node->type == NoxaTransferSessionNode::kHeading
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicator);
    // Children are added depth-first, so each subtree is complete before its next sibling.
    for (const auto& child : node->children) addItem(child, item);
    return item;
}

void TransferSessionWindow::reloadTree(std::shared_ptr<const NoxaTransferSessionNode> root) {
    // The blocker stops clear() and the rebuild from sending selection signals to the controller
    // partway through.
    const QSignalBlocker blocker(treeView_);
    treeView_->clear();
    // clear() deletes every item, so the map is emptied too; otherwise its keys would point at
    // deleted items.
    nodes_.clear();
    // A null root leaves the tree empty.
    if (root) addItem(root, nullptr);
    treeView_->expandAll();
}

bool TransferSessionWindow::hasSelectedRow() const { return !treeView_->selectedItems().isEmpty(); }

// In single-selection mode the list holds at most one item. The result is null when nothing is
// selected or when the item has no entry in the map.
std::shared_ptr<const NoxaTransferSessionNode> TransferSessionWindow::selectedNode() const {
    const auto selected = treeView_->selectedItems();
    if (selected.isEmpty()) return nullptr;
    const auto found = nodes_.find(selected.front());
    return found == nodes_.end() ? nullptr : found->second;
}

// A linear scan that compares node pointers; the const_cast is needed because the map stores its
// keys as const pointers.
QTreeWidgetItem* TransferSessionWindow::itemFor(const NoxaTransferSessionNode* node) const {
    for (const auto& [item, shown] : nodes_) {
        if (shown.get() == node) return const_cast<QTreeWidgetItem*>(item);
    }
    return nullptr;
}

// QString::toStdString converts the text to UTF-8.
std::string TransferSessionWindow::commentText() const { return commentTextField_->text().toStdString(); }

void TransferSessionWindow::showErrorSheet(const NoxaTransferSessionWindowController::ErrorSheet& sheet,
                                           std::function<void(int64_t)> onEnd) {
    // errorSheet_ is a QPointer, so it reads null once the sheet deletes itself at its end.
    errorSheet_ = showWarningSheet(this, sheet.message, sheet.informativeText, sheet.buttons, std::move(onEnd));
}

void TransferSessionWindow::closeWindow() {
    // Repeated calls do nothing after the first.
    if (closing_) return;
    closing_ = true;
    close();
}

void TransferSessionWindow::reject() {
    // Escape or the window's close button: a cancel.
    if (!closing_) {
        // Setting the flag first means a later closeWindow does nothing and this path calls cancel
        // at most once.
        closing_ = true;
        controller_->cancel();
    }
    QDialog::reject();
}

}  // namespace viewer
