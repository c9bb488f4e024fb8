/*
 * Shows the vaults as a tree with secrets under each vault, a details panel, a vault-password
 * field with a cache box, and the add, cancel and action buttons. applyViewState gets a look from
 * lookOfVaultsList by comparing the stored state with the new one. It rebuilds the tree only when
 * the look asks for it, then updates every widget. While a state is being applied, the applying_
 * flag keeps the widgets' own change signals from being reported as user actions. User input goes
 * out through actions_: selection, password edits, cache toggles, add, inject and close. Add and
 * inject read the selection from the last stored state, not from the tree.
 */
#include "viewer/vaultui/YelmVaultsListViewController.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

#include <chrono>

#include "viewer/vault/YelmCredentialsStoreScreenDescription.h"
#include "viewer/widgets/ButtonStates.h"
#include "viewer/widgets/ClickableImage.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/YelmPasswordView.h"

namespace viewer {

namespace {

// Button titles are set for the normal, hovered and disabled states; kAllStatesMask adds selected.
constexpr uint64_t kTitleMask = kButtonStateNormal | kButtonStateHovered | kButtonStateDisabled;
constexpr uint64_t kAllStatesMask = kTitleMask | kButtonStateSelected;

// Short date and full time in the user's locale.
std::string vaultDateText(noxa::WallTime date) {
    // The wall time becomes milliseconds since the epoch, then a local QDateTime.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime();
    const QLocale locale;
    return (locale.toString(local.date(), QLocale::ShortFormat) + " " +
            locale.toString(local.time(), QLocale::LongFormat))
        .toStdString();
}

// The secret image by name from the icon theme, a plain key otherwise.
QIcon vaultIcon(const std::string& name) {
    // Each theme lookup falls back to a second icon name; any name that is not "vault" or
    // "secure_note" gets the password icon.
    if (name == "vault") return QIcon::fromTheme("folder-locked", QIcon::fromTheme("folder"));
    if (name == "secure_note") return QIcon::fromTheme("text-x-generic");
    return QIcon::fromTheme("dialog-password", QIcon::fromTheme("emblem-readonly"));
}

// Titles the button for the states of the mask; its plain text follows, so
// that its size fits the title.
void setButtonTitle(NoxaButton* button, const QString& title, uint64_t mask) {
    button->setTitle(title, mask);
    // The plain text is written only when it differs, so the button's size follows the title.
    if (button->text() != title) button->setText(title);
}

}  // namespace

YelmVaultsListViewController::YelmVaultsListViewController(Language language, QWidget* parent)
    : NoxaViewController(parent), language_(std::move(language)), scenario_(YelmVaultsListViewScenario::credentials()) {
    setObjectName("YelmVaultsListViewController");
    // Loading the view now creates the widgets from loadView before any state or title is applied.
    loadViewIfNeeded();
}

QString YelmVaultsListViewController::text(const std::string& key) const {
    return QString::fromStdString(language_ ? language_(key) : key);
}

void YelmVaultsListViewController::loadView() {
    model_ = new QStandardItemModel(this);
    vaultsTreeView_ = new QTreeView(this);
    vaultsTreeView_->setObjectName("vaultsTreeView");
    vaultsTreeView_->setModel(model_);
    vaultsTreeView_->setHeaderHidden(true);
    vaultsTreeView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vaultsTreeView_->setSelectionMode(QAbstractItemView::SingleSelection);
    vaultsTreeView_->setMinimumWidth(240);
    // Every selection change, including those caused while a state is applied, goes through
    // vaultsTreeViewAction, which checks applying_.
    connect(vaultsTreeView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { vaultsTreeViewAction(); });

    vaultDescriptionTitleTextField_ = new QLabel(this);
    vaultDescriptionTextView_ = new QTextEdit(this);
    vaultDescriptionTextView_->setReadOnly(true);
    vaultDescriptionTextView_->setMaximumHeight(60);
    secretNameTitleTextField_ = new QLabel(this);
    // The value labels show "-" until a state sets them.
    secretNameTextField_ = new QLabel("-", this);
    lastUsedTitleTextField_ = new QLabel(this);
    lastUsedTextField_ = new QLabel("-", this);
    lastModifiedTitleTextField_ = new QLabel(this);
    lastModifiedTextField_ = new QLabel("-", this);
    lblInsertPasswordDescription_ = new QLabel(this);
    lblInsertPasswordDescription_->setWordWrap(true);
    vaultPasswordView_ = new YelmPasswordView(QString(), QColor(0xB0, 0xB0, 0xB0), QColor(0xD0, 0x30, 0x30), this);
    vaultPasswordView_->errorTextField()->hide();
    observe(*vaultPasswordView_->secureTextField(), [this](const QString& typed) {
        // Password edits are reported only when they come from the user, not from applying a state
        // or wiping.
        if (!applying_ && actions_.vaultPasswordChanged) actions_.vaultPasswordChanged(typed.toStdString());
    });
    cachePasswordButton_ = new YelmCheckButton(this);
    // The click is handled by vaultCacheButtonTapped, which then sets the box from the stored
    // state.
    connect(cachePasswordButton_, &QPushButton::clicked, this, [this] { vaultCacheButtonTapped(); });
    cancelButton_ = new NoxaButton(this);
    cancelButton_->setObjectName("cancelButton");
    cancelButton_->addTarget([this] { cancelButtonTapped(); });
    addButton_ = new NoxaButton(this);
    addButton_->setObjectName("addButton");
    addButton_->addTarget([this] { addButtonTapped(); });
    injectButton_ = new NoxaButton(this);
    injectButton_->setObjectName("injectButton");
    injectButton_->addTarget([this] { injectButtonTapped(); });
    // Return runs the action button, as its key equivalent.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // The shortcut fires only while focus is in this view or one of its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Return does nothing while the action button is disabled.
            if (injectButton_->isEnabled()) injectButtonTapped();
        });
    }

    auto* details = new QGridLayout;
    details->addWidget(vaultDescriptionTitleTextField_, 0, 0, 1, 2);
    details->addWidget(vaultDescriptionTextView_, 1, 0, 1, 2);
    details->addWidget(secretNameTitleTextField_, 2, 0);
    details->addWidget(secretNameTextField_, 2, 1);
    details->addWidget(lastUsedTitleTextField_, 3, 0);
    details->addWidget(lastUsedTextField_, 3, 1);
    details->addWidget(lastModifiedTitleTextField_, 4, 0);
    details->addWidget(lastModifiedTextField_, 4, 1);
    details->addWidget(lblInsertPasswordDescription_, 5, 0, 1, 2);
    details->addWidget(vaultPasswordView_, 6, 0, 1, 2);
    details->addWidget(cachePasswordButton_, 7, 0, 1, 2);
    // The empty row 8 takes the extra height, keeping the detail rows at the top.
    details->setRowStretch(8, 1);
    details->setColumnStretch(1, 1);
    for (QLabel* value : {secretNameTextField_, lastUsedTextField_, lastModifiedTextField_}) value->setWordWrap(true);

    auto* top = new QHBoxLayout;
    // The tree and the details share the width 2 to 3.
    top->addWidget(vaultsTreeView_, 2);
    top->addLayout(details, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(injectButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
}

void YelmVaultsListViewController::applyTheme() {
    for (NoxaButton* button : {cancelButton_, injectButton_, addButton_}) button->applyTextBasedSettings();
}

void YelmVaultsListViewController::applyLocalization() {
    vaultDescriptionTitleTextField_->setText(text("secret-vault.list.vault.description"));
    secretNameTitleTextField_->setText(text("secret-vault.secret.details.title"));
    lastUsedTitleTextField_->setText(text("secret-vault.secret.details.last-used"));
    lastModifiedTitleTextField_->setText(text("secret-vault.secret.details.last-modified"));
    setButtonTitle(cancelButton_, text("secret-vault.button.title.cancel"), kTitleMask);
    const QString add = text("secret-vault.button.title.add");
    setButtonTitle(addButton_, add, kTitleMask);
    // The add button's width is fixed at the title width plus 20 pixels; a 40-pixel title gives
    // 60.
    addButton_->setFixedWidth(QFontMetrics(addButton_->font()).horizontalAdvance(add) + 20);
    cachePasswordButton_->setText(text("secret-vault.checkbox.button.title.cache"));
    lblInsertPasswordDescription_->setText(text("secret-vault.add-master-password.label.password-insert-title"));
    // An empty default action falls back to the localized "view" title.
    setButtonTitle(injectButton_,
                   defaultAction_.empty() ? text("secret-vault.button.title.view")
                                          : QString::fromStdString(defaultAction_),
                   kTitleMask);
}

void YelmVaultsListViewController::setScenario(const YelmVaultsListViewScenario& scenario) { scenario_ = scenario; }

void YelmVaultsListViewController::setDefaultAction(const std::string& title) {
    // Setting the same title again does nothing.
    if (title == defaultAction_) return;
    defaultAction_ = title;
    // Before the view is loaded, only the title is stored.
    if (isViewDidLoad()) setButtonTitle(injectButton_, QString::fromStdString(title), kTitleMask);
}

void YelmVaultsListViewController::rebuildTree(const YelmVaultsList& list) {
    // Each row keeps index positions into this copy, which vaultsTreeViewAction later checks.
    items_ = list.items;
    model_->clear();
    auto* root = new QStandardItem(vaultIcon("vault"), QString::fromStdString(yelmVaultText("Vaults")));
    // The kind role tells the selection handler what kind of row was picked; the root row cannot
    // be selected.
    root->setData(kRootRow, kKindRole);
    root->setSelectable(false);
    for (size_t v = 0; v < items_.size(); ++v) {
        const auto& vault = items_[v].vault;
        auto* row = new QStandardItem(vaultIcon("vault"), QString::fromStdString(vault.name));
        row->setData(kVaultRow, kKindRole);
        row->setData(static_cast<int>(v), kVaultRole);
        for (size_t s = 0; s < vault.secrets.size(); ++s) {
            auto* secret = new QStandardItem(vaultIcon(scenario_.secretImageName),
                                             QString::fromStdString(vault.secrets[s].name));
            secret->setData(kSecretRow, kKindRole);
            secret->setData(static_cast<int>(v), kVaultRole);
            // A secret row stores both its vault index and its own index within that vault.
            secret->setData(static_cast<int>(s), kSecretRole);
            row->appendRow(secret);
        }
        root->appendRow(row);
    }
    model_->appendRow(root);
    // The root is expanded so the vaults show without a click.
    vaultsTreeView_->expand(root->index());
}

void YelmVaultsListViewController::applyViewState(const YelmCredentialsStoreListViewState& state) {
    loadViewIfNeeded();
    // applying_ stays set until the end, so model changes and setText calls here report nothing
    // back.
    applying_ = true;
    const YelmVaultsListLook look = lookOfVaultsList(viewState_, state, vaultDateText);
    // The tree is rebuilt only when the look asks for it, so the current selection and expansion
    // otherwise survive.
    if (look.rebuildTree) rebuildTree(state.listState.vaultsList);

    vaultDescriptionTextView_->setPlainText(QString::fromStdString(look.vaultDescription));
    cachePasswordButton_->setChecked(look.cacheChecked);
    QLineEdit* field = vaultPasswordView_->secureTextField();
    const QString password = QString::fromStdString(look.password);
    // The password is written only when it differs, keeping the cursor while the user types.
    if (field->text() != password) field->setText(password);
    addButton_->setEnabled(look.addEnabled);
    vaultPasswordView_->setEnabled(look.passwordEnabled);
    cachePasswordButton_->setEnabled(look.cacheEnabled);

    secretNameTextField_->setText(QString::fromStdString(look.secretName));
    lastUsedTextField_->setText(QString::fromStdString(look.lastUsed));
    lastModifiedTextField_->setText(QString::fromStdString(look.lastModified));

    injectButton_->setEnabled(look.actionEnabled);
    // The action button is first titled for the title states from the scenario's key; it is titled
    // again below for all states once the state is stored.
    setButtonTitle(injectButton_, text(scenario_.optionsTitleKey), kTitleMask);
    showErrorIfRequired(look.errorMark);
    vaultsTreeView_->setEnabled(look.treeEnabled);
    if (look.rootTitle) {
        // The root row's text changes only when the look supplies a title, and only if the root
        // exists.
        if (QStandardItem* root = model_->item(0)) root->setText(QString::fromStdString(*look.rootTitle));
    }
    // The state is stored before the flag clears; the next look compares against it, and the add
    // and inject buttons read their selection from it.
    viewState_ = state;
    setButtonTitle(injectButton_, text(scenario_.optionsTitleKey), kAllStatesMask);
    applying_ = false;
}

void YelmVaultsListViewController::showErrorIfRequired(YelmVaultsListLook::ErrorMark mark) {
    // Leave keeps the current error mark; Mark or clear sets it.
    if (mark == YelmVaultsListLook::ErrorMark::Leave) return;
    errorShown_ = mark == YelmVaultsListLook::ErrorMark::Mark;
    vaultPasswordView_->setError(errorShown_);
    // Only the error look shows; the error text stays hidden.
    vaultPasswordView_->errorTextField()->hide();
}

void YelmVaultsListViewController::wipePassword() {
    // The flag keeps the clearing from being reported as a password edit.
    applying_ = true;
    vaultPasswordView_->secureTextField()->clear();
    applying_ = false;
}

void YelmVaultsListViewController::cancelButtonTapped() {
    if (actions_.close) actions_.close();
}

void YelmVaultsListViewController::injectButtonTapped() {
    // Nothing happens before a state has been applied or when no inject action is set.
    if (!viewState_ || !actions_.injectSecret) return;
    const auto& list = viewState_->listState;
    // Both a vault and a secret must be selected in the stored state.
    if (list.selectedVault && list.selectedSecret) actions_.injectSecret(*list.selectedVault, *list.selectedSecret);
}

void YelmVaultsListViewController::addButtonTapped() {
    if (!viewState_ || !actions_.newSecret) return;
    // A new secret needs only a selected vault.
    if (const auto& vault = viewState_->listState.selectedVault) actions_.newSecret(*vault);
}

void YelmVaultsListViewController::vaultsTreeViewAction() {
    if (applying_ || !actions_.didSelectItem) return;
    const QModelIndexList selected = vaultsTreeView_->selectionModel()->selectedIndexes();
    // An empty selection or a row that fails the checks below is reported as a default-constructed
    // item.
    YelmVaultTreeItem item;
    if (!selected.isEmpty()) {
        const QModelIndex index = selected.first();
        const int vault = index.data(kVaultRole).toInt();
        switch (index.data(kKindRole).toInt()) {
            case kRootRow:
                item = YelmVaultRootItem{index.data().toString().toStdString()};
                break;
            case kVaultRow:
                // The stored index is checked against the current items; with 2 vaults, index 2
                // leaves the item empty.
                if (vault >= 0 && static_cast<size_t>(vault) < items_.size()) item = items_[vault];
                break;
            case kSecretRow: {
                const int secret = index.data(kSecretRole).toInt();
                // Both the vault index and the secret index must be in range before the secret is
                // copied.
                if (vault >= 0 && static_cast<size_t>(vault) < items_.size() && secret >= 0 &&
                    static_cast<size_t>(secret) < items_[vault].vault.secrets.size()) {
                    item = items_[vault].vault.secrets[secret];
                }
                break;
            }
            default:
                break;
        }
    }
    actions_.didSelectItem(item);
}

void YelmVaultsListViewController::vaultCacheButtonTapped() {
    // The action receives the opposite of the box's checked state as it is when this runs.
    if (actions_.cacheVaultsCheck) actions_.cacheVaultsCheck(!cachePasswordButton_->isChecked());
    // The box follows the state alone.
    cachePasswordButton_->setChecked(viewState_ && viewState_->listState.selectedVault &&
                                     viewState_->listState.selectedVault->isVaultPasswordStored());
}

}  // namespace viewer
