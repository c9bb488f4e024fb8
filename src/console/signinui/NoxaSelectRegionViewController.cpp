/*
 * Builds the account chooser sheet and keeps its list rows aligned with the stored options, so a
 * selected row number indexes loginOptions_ directly. Selection changes drive OK's enabled state.
 * The OK button, a double-click and Return or Enter all go through okAction, which hands a copy of
 * the chosen option to the success callback before dismissing. Cancel dismisses first, then calls
 * the cancel callback.
 */
#include "console/signinui/NoxaSelectRegionViewController.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/signin/SignInBrowser.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaLabel.h"
#include "console/widgets/NoxaTableView.h"

namespace console {

namespace {

QString chooserText(const char* key) { return QString::fromStdString(NoxaLanguage::get(key)); }

}  // namespace

NoxaSelectRegionViewController::NoxaSelectRegionViewController(QWidget* parent) : NoxaViewController(parent) {
    // It sits inside the sign-in window, with room for a handful of rows.
    resize(400, 320);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    titleLabel_ = new NoxaLabel(chooserText("multiple_product_accounts_title"), this);
    QFont titleFont = titleLabel_->font();
    // The title is 1.3 times the label's default size, so a 10 pt default becomes 13 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    selectAccountLabel_ = new NoxaLabel(this);
    selectAccountLabel_->setWordWrap(true);
    outlineView_ = new QListView(this);
    model_ = new QStandardItemModel(this);
    outlineView_->setModel(model_);
    // The kit's rows: only a selected row is marked, so the row that the
    // keyboard would move from does not look chosen.
    outlineView_->setItemDelegate(new NoxaTableTextCellDelegate(outlineView_));
    outlineView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outlineView_->setSelectionMode(QAbstractItemView::SingleSelection);
    outlineView_->setMinimumHeight(120);
    cancelButton_ = new NoxaButton(chooserText("cancel"), this);
    cancelButton_->setIsSecondary(true);
    okButton_ = new NoxaButton(chooserText("ok"), this);
    okButton_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    layout->addWidget(titleLabel_);
    layout->addWidget(selectAccountLabel_);
    layout->addWidget(outlineView_, 1);
    layout->addLayout(buttons);
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelAction(); });
    connect(okButton_, &QAbstractButton::clicked, this, [this] { okAction(); });
    // Connected after setModel, because setting a model gives the view a new selection model; a
    // connection made earlier would watch the old one.
    connect(outlineView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChanged(); });
    // A double-click accepts like OK; okAction reads the current selection rather than the clicked
    // index.
    connect(outlineView_, &QAbstractItemView::doubleClicked, this, [this] { okAction(); });
    setDefaultControl(outlineView_);
    // An empty start sets the count text for zero accounts and leaves OK disabled until options
    // arrive.
    setLoginOptions({});
}

void NoxaSelectRegionViewController::setLoginOptions(std::vector<NoxaLoginAccountOption> options) {
    loginOptions_ = std::move(options);
    model_->clear();
    for (const auto& option : loginOptions_) {
        auto* item = new QStandardItem(
            QString::fromStdString(option.label + " (" + option.regionFriendlyName + ")"));
        item->setEditable(false);
        model_->appendRow(item);
    }
    // The format's %@ receives the option count, so three accounts put 3 in its place.
    selectAccountLabel_->setText(QString::fromStdString(substitute(
        NoxaLanguage::get("multiple_product_accounts_format"), "%@", std::to_string(loginOptions_.size()))));
    // Rebuilding the rows leaves nothing selected, so this disables OK after each new list.
    selectionChanged();
}

void NoxaSelectRegionViewController::selectionChanged() {
    okButton_->setEnabled(outlineView_->selectionModel()->hasSelection());
}

void NoxaSelectRegionViewController::okAction() {
    const QModelIndexList rows = outlineView_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    const auto row = static_cast<size_t>(rows.front().row());
    // A row beyond the stored options is ignored, as is an empty selection above.
    if (row >= loginOptions_.size()) return;
    const NoxaLoginAccountOption chosen = loginOptions_[row];
    if (onSuccess_) onSuccess_(chosen);
    dismissFromParentVC();
}

void NoxaSelectRegionViewController::keyPressEvent(QKeyEvent* event) {
    // The list passes Return on; without a selection it does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and Enter stop here even when okAction does nothing, so the base controller never
        // receives them.
        okAction();
        return;
    }
    NoxaViewController::keyPressEvent(event);
}

void NoxaSelectRegionViewController::cancelAction() {
    dismissFromParentVC();
    if (onCancel_) onCancel_();
}

}  // namespace console
