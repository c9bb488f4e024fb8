/*
 * Builds the classic transfer dialog and drives it from a controller. The controller turns the
 * destination list into tree rows, tracks the selected row and reports the chosen recipient, or a
 * cancel, to its delegate. setTransferData fills rows_ and items_ in the same order, and each tree
 * item stores its index into rows_, so a selection maps back to its row without a search. OK is
 * enabled only while that row yields a recipient. beginSheet clears the comment and shows the
 * dialog window-modal, and endSheet hides it; every signal connection uses the window as its
 * context.
 */
#include "console/requestsui/VornRequestTransferWindowController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/requestsui/ClassicRequestIcons.h"

namespace console {

namespace {

QString transferText(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

// Item data role under which each tree item keeps its index into rows_; selectedRow reads it back.
constexpr int kTransferRowRole = Qt::UserRole + 1;

// Builds a flat coloured push button with the colour substituted into the style sheet; a disabled
// button turns grey whatever its colour, which is how OK shows it cannot be pressed.
QPushButton* windowButton(const QString& title, const QString& color) {
    auto* button = new QPushButton(title);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 3px;"
                                         " padding: 6px 16px; font-weight: bold; }"
                                         " QPushButton:disabled { background: #b8c4cf; }")
                              .arg(color));
    return button;
}

}  // namespace

// Window-modal, so the dialog blocks only its parent window; autoFill makes it paint the light
// background set in the palette.
VornRequestTransferWindow::VornRequestTransferWindow(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, QColor(0xf5, 0xf8, 0xfb));
    setPalette(look);
    resize(420, 480);
    auto* layout = new QVBoxLayout(this);
    tfTransferSession = new QLabel(transferText("transfer_session"));
    QFont bold = tfTransferSession->font();
    bold.setBold(true);
    tfTransferSession->setFont(bold);
    tfTransferSessionDetails = new QLabel(transferText("please_select_who_"));
    tfTransferSessionDetails->setWordWrap(true);
    ovTransfer = new QTreeWidget;
    ovTransfer->setHeaderHidden(true);
    ovTransfer->setSelectionMode(QAbstractItemView::SingleSelection);
    tfComment = new QLabel(transferText("transfer_comment"));
    tvComment = new QPlainTextEdit;
    tvComment->setFixedHeight(70);
    cbUrgent = new QCheckBox(transferText("urgent"));
    btnTransferCancel = windowButton(transferText("cancel").toUpper(), QStringLiteral("#9aa0a6"));
    btnTransferOk = windowButton(transferText("ok").toUpper(), QStringLiteral("#1e90ff"));
    layout->addWidget(tfTransferSession);
    layout->addWidget(tfTransferSessionDetails);
    // Stretch factor 1 gives the destination tree all extra height when the window grows, while
    // the other widgets keep their natural size.
    layout->addWidget(ovTransfer, 1);
    layout->addWidget(tfComment);
    layout->addWidget(tvComment);
    layout->addWidget(cbUrgent);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnTransferCancel);
    buttons->addWidget(btnTransferOk);
    layout->addLayout(buttons);
}

VornRequestTransferWindowController::VornRequestTransferWindowController(QWidget* parent)
    : window_(new VornRequestTransferWindow(parent)) {
    // OK starts disabled because nothing is selected yet; selectionDidChange enables it.
    window_->btnTransferOk->setEnabled(false);
    // Each lambda captures this and uses window_ as context, so the connection ends if the window
    // is destroyed, and the destructor cuts it when the controller goes first.
    QObject::connect(window_->btnTransferOk, &QPushButton::clicked, window_, [this] { btnTransferOkClick(); });
    QObject::connect(window_->btnTransferCancel, &QPushButton::clicked, window_, [this] { btnTransferCancelClick(); });
    QObject::connect(window_->ovTransfer, &QTreeWidget::itemSelectionChanged, window_, [this] { selectionDidChange(); });
    // Closing the window by its frame or Escape cancels.
    QObject::connect(window_, &QDialog::rejected, window_, [this] {
        if (delegate_) delegate_->requestTransferWindowControllerDidCancel();
    });
}

VornRequestTransferWindowController::~VornRequestTransferWindowController() {
    // window_ is a QPointer, so it is null when Qt has already destroyed the window through its
    // parent.
    if (!window_) return;
    // Drops the lambdas that capture this, so a later click or reject on a surviving window cannot
    // call into a destroyed controller.
    QObject::disconnect(window_, nullptr, window_, nullptr);
    QObject::disconnect(window_->btnTransferOk, nullptr, window_, nullptr);
    QObject::disconnect(window_->btnTransferCancel, nullptr, window_, nullptr);
    QObject::disconnect(window_->ovTransfer, nullptr, window_, nullptr);
    // A parented window is owned and deleted by its Qt parent; only an unparented one is deleted
    // here.
    if (!window_->parent()) delete window_.data();
}

void VornRequestTransferWindowController::setTransferCanBeUrgent(bool canBeUrgent) {
    window_->cbUrgent->setVisible(canBeUrgent);
}

void VornRequestTransferWindowController::setUrgent(bool urgent) { window_->cbUrgent->setChecked(urgent); }

bool VornRequestTransferWindowController::urgent() const { return window_->cbUrgent->isChecked(); }

std::string VornRequestTransferWindowController::comment() const {
    return window_->tvComment->toPlainText().toStdString();
}

// Rows must come depth-first, each row at most one level deeper than the row before it, since a
// child attaches to the last row seen one level up.
void VornRequestTransferWindowController::setTransferData(const std::vector<TransferDestinationItem>& destinations) {
    transferData_ = destinations;
    rows_ = VornRequestTransferRules::rows(transferData_);
    QTreeWidget* tree = window_->ovTransfer;
    tree->clear();
    items_.clear();
    std::vector<QTreeWidgetItem*> parents;
    for (size_t index = 0; index < rows_.size(); ++index) {
        const auto& row = rows_[index];
        auto* item = new QTreeWidgetItem;
        item->setText(0, QString::fromStdString(row.text));
        item->setIcon(0, QIcon(classicRequestPixmap(row.image, 32)));
        item->setData(0, kTransferRowRole, int(index));
        // parents keeps the latest item at each depth, and resizing to depth+1 drops deeper
        // entries so they cannot adopt later rows; e.g. depths 0,1,2,1 put the fourth row under
        // the first, not under the third.
        parents.resize(size_t(row.depth) + 1);
        parents[size_t(row.depth)] = item;
        if (row.depth == 0) {
            tree->addTopLevelItem(item);
        } else {
            parents[size_t(row.depth) - 1]->addChild(item);
        }
        items_.push_back(item);
    }
    tree->expandAll();
    // The new tree has no selected row, so OK is disabled until the user picks one.
    window_->btnTransferOk->setEnabled(false);
}

void VornRequestTransferWindowController::selectRow(size_t index) {
    // Out-of-range indexes are ignored; in single-selection mode setting the current item also
    // selects it, which runs selectionDidChange through itemSelectionChanged.
    if (index < items_.size()) window_->ovTransfer->setCurrentItem(items_[index]);
}

std::optional<size_t> VornRequestTransferWindowController::selectedRow() const {
    const auto selected = window_->ovTransfer->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    const int index = selected.first()->data(0, kTransferRowRole).toInt();
    // Guards against an item whose stored index no longer fits rows_.
    if (index < 0 || size_t(index) >= rows_.size()) return std::nullopt;
    return size_t(index);
}

void VornRequestTransferWindowController::selectionDidChange() {
    const auto row = selectedRow();
    // A selected row that recipientForRow maps to no recipient keeps OK disabled.
    window_->btnTransferOk->setEnabled(row && VornRequestTransferRules::recipientForRow(rows_[*row]));
}

void VornRequestTransferWindowController::beginSheet() {
    // A comment belongs to one transfer.
    window_->tvComment->clear();
    // The dialog moves under the anchor's current top-level window; passing windowFlags keeps the
    // dialog's flags, which setParent would otherwise reset.
    if (anchor_ && window_->parentWidget() != anchor_->window()) {
        window_->setParent(anchor_->window(), window_->windowFlags());
    }
    // open() shows the dialog window-modal and returns at once; the answer arrives through the
    // button and rejected handlers.
    window_->open();
}

void VornRequestTransferWindowController::endSheet() {
    if (!window_ || !window_->isVisible()) return;
    // The rejected handler is detached while hiding, so a hide done from code is not reported as a
    // cancel; it is reattached for the next showing.
    QObject::disconnect(window_, &QDialog::rejected, nullptr, nullptr);
    window_->hide();
    QObject::connect(window_, &QDialog::rejected, window_, [this] {
        if (delegate_) delegate_->requestTransferWindowControllerDidCancel();
    });
}

void VornRequestTransferWindowController::btnTransferOkClick() {
    const auto row = selectedRow();
    const auto recipient = row ? VornRequestTransferRules::recipientForRow(rows_[*row]) : std::nullopt;
    // Nothing is sent without a destination; the button is disabled then.
    if (!recipient) return;
    // The delegate gets the recipient type, the id set by setRequestId and the recipient
    // identifier; this handler does not hide the window itself.
    if (delegate_) {
        delegate_->requestTransferWindowControllerDidConfirmTransferRecepient(recipient->type, requestId_,
                                                                            recipient->identifier);
    }
}

void VornRequestTransferWindowController::btnTransferCancelClick() {
    // Cancel only tells the delegate; hiding the window is left to endSheet.
    if (delegate_) delegate_->requestTransferWindowControllerDidCancel();
}

}  // namespace console
