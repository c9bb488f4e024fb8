/*
 * Builds and runs the credential picker: a tool window with a search field, a tree of clients,
 * folders and password entries, a details panel, and copy and fill buttons, all driven by
 * LockwellCredSelectModel. The model answers through didSecretsDataLoaded,
 * didGetPasswordWithSecretID and lockwellServerError. The controller turns tree rows back into
 * nodes through a raw pointer kept in each row, then finds the node's shared owner through its
 * parent. A clear password lives only in secretPassword_ while it is shown, and is wiped on each
 * selection change and on destruction. Timers and callbacks hold the controller weakly, so late
 * ones do nothing once it is gone.
 */
#include "viewer/lockwellui/LockwellCredSelectViewController.h"

#include <QAction>

#include <algorithm>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"
#include "viewer/lockwell/LockwellCredSelectRules.h"

namespace viewer {

namespace {

namespace PickerRules = LockwellCredSelectRules;

// Text keys looked up through the language service; without one, text shows the key itself.
constexpr const char* kPickerTitleKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_TITLE";
constexpr const char* kDetailsKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_DETAILS";
constexpr const char* kLoadingKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_LOADING";
constexpr const char* kPickerUsernameKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_USERNAME";
constexpr const char* kPickerPasswordKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_PASSWORD";
constexpr const char* kDescriptionKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_DESCRIPTION";
constexpr const char* kLastModifiedKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_LAST_MODIFIED";
constexpr const char* kUnknownKey = "unknown";
constexpr const char* kTypeKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_TYPE";
constexpr const char* kURLKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_URL";
constexpr const char* kNoteKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_NOTE";
constexpr const char* kPickerAdminKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_SELECT_FORM_BT_ADMIN";
constexpr const char* kRefreshKey = "Rask_TEXT_REGISTRY_EDITOR_FORM_KEY_POPUP_MENU_REFRESH";
constexpr const char* kLogoutKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_SELECT_FORM_BT_LOGOUT";
constexpr const char* kAutoFillKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_BT_AUTOFILL";
constexpr const char* kFailureKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_WEBCALL_FAILURE";
constexpr const char* kPasswordCopyKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_HINT_PASSWORD_COPY";
constexpr const char* kUsernameCopyKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_HINT_USERNAME_COPY";

constexpr int kPickerWidth = 640;
constexpr int kPickerHeight = 460;
constexpr int kPickerTreeWidth = 260;
// The copy hint keeps this far inside the window's edges.
constexpr int kHintMargin = 4;
// The item data role that holds each row's node address.
constexpr int kNodeRole = Qt::UserRole + 1;

QString qtText(const std::string& text) { return QString::fromStdString(text); }

QIcon rowIcon(const LockwellTreeNode& node) {
    switch (node.nodeType) {
        case LockwellTreeNode::Folder:
            return QIcon::fromTheme("folder");
        case LockwellTreeNode::Secret:
            // Themed icons with a second name for themes that lack the first; the default case
            // covers clients and the root.
            return QIcon::fromTheme("dialog-password", QIcon::fromTheme("avatar-default"));
        default:
            return QIcon::fromTheme("system-users", QIcon::fromTheme("user-home"));
    }
}

QStandardItem* rowFor(const std::shared_ptr<LockwellTreeNode>& node) {
    // The row keeps the node's raw address, not an owner, so it stays valid only while
    // secretsTree_ holds the tree the row was built from.
    auto* item = new QStandardItem(rowIcon(*node), qtText(PickerRules::rowText(*node)));
    item->setEditable(false);
    item->setData(QVariant::fromValue(reinterpret_cast<quintptr>(node.get())), kNodeRole);
    return item;
}

const LockwellTreeNode* nodeOf(const QModelIndex& index) {
    // An invalid index, such as when there is no current row, gives null.
    return index.isValid() ? reinterpret_cast<const LockwellTreeNode*>(index.data(kNodeRole).value<quintptr>())
                           : nullptr;
}

QPushButton* actionButton(QWidget* parent, const char* icon, const char* name) {
    auto* button = new QPushButton(parent);
    button->setIcon(QIcon::fromTheme(icon));
    button->setObjectName(name);
    return button;
}

void wipe(std::string& secret) {
    // Overwrites the characters before clearing, because clear alone leaves the text in the
    // string's buffer.
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

}  // namespace

// --- QtLockwellClipboard ---

QtLockwellClipboard::~QtLockwellClipboard() { wipe(secret_); }

void QtLockwellClipboard::setText(const std::string& text, bool secret) {
    auto* data = new QMimeData;
    data->setText(qtText(text));
    // The hint asks clipboard managers that honour it to keep the text out of their history.
    if (secret) data->setData("x-kde-passwordManagerHint", "secret");
    QGuiApplication::clipboard()->setMimeData(data);
    // Any earlier secret is wiped. Only a secret text is remembered, so clearSecret can later tell
    // whether the clipboard still holds it.
    wipe(secret_);
    if (secret) secret_ = text;
}

void QtLockwellClipboard::clearSecret() {
    if (secret_.empty()) return;
    auto* clipboard = QGuiApplication::clipboard();
    // The clipboard is cleared only while it still holds the secret. Text the user copied since is
    // left alone, but the copy kept here is wiped either way.
    if (clipboard->text() == qtText(secret_)) clipboard->clear();
    wipe(secret_);
}

// --- LockwellCredSelectViewController ---

std::shared_ptr<LockwellCredSelectViewController> LockwellCredSelectViewController::initWithMainWindow(
    QWidget* mainWindow, std::weak_ptr<LockwellCredSelectViewProtocol> delegate,
    std::weak_ptr<YelmSystemCommandsExecutor> executor, std::string techUsername, std::string appClientName,
    Services services) {
    // Copied out before services is moved into the controller.
    auto modelServices = services.model;
    std::shared_ptr<LockwellCredSelectViewController> picker(
        new LockwellCredSelectViewController(mainWindow, std::move(delegate), std::move(services)));
    // The model is made after the controller exists because it is given the controller itself. It
    // is still unset while the constructor runs, so windowDidLoad must not use it.
    picker->lockwellListModel_ = LockwellCredSelectModel::make(picker, std::move(executor), std::move(techUsername),
                                                               std::move(appClientName), std::move(modelServices));
    return picker;
}

LockwellCredSelectViewController::LockwellCredSelectViewController(
    QWidget* mainWindow, std::weak_ptr<LockwellCredSelectViewProtocol> delegate, Services services)
    : mainWindow_(mainWindow), delegate_(std::move(delegate)), services_(std::move(services)) {
    // The whole window is built in the constructor, so every widget pointer is set before any
    // other method runs.
    windowDidLoad();
}

LockwellCredSelectViewController::~LockwellCredSelectViewController() {
    // Pending timers are canceled so their callbacks do not run against a controller being
    // destroyed.
    elementCopyHintTimer_.cancel();
    searchTimer_.cancel();
    wipe(secretPassword_);
    // The window is a child of the main window, which may already have destroyed it; window_ then
    // reads null and nothing is deleted.
    delete window_.data();
}

std::string LockwellCredSelectViewController::text(const std::string& key) const {
    // Without a language service, the key itself is the text.
    return services_.language ? services_.language(key) : key;
}

void LockwellCredSelectViewController::windowDidLoad() {
    // A Qt::Tool child of the main window, so it stays above that window and goes away with it.
    window_ = new QWidget(mainWindow_, Qt::Tool);
    window_->setObjectName("LockwellCredSelectView");
    window_->resize(kPickerWidth, kPickerHeight);

    auto* top = new QHBoxLayout;
    auto* logo = new QLabel(window_);
    logo->setPixmap(QIcon::fromTheme("dialog-password").pixmap(24, 24));
    lblLockwellTitle_ = new QLabel(window_);
    QFont titleFont = lblLockwellTitle_->font();
    titleFont.setBold(true);
    lblLockwellTitle_->setFont(titleFont);
    btLockwellCredListMenu_ = new QToolButton(window_);
    btLockwellCredListMenu_->setObjectName("btLockwellCredListMenu");
    btLockwellCredListMenu_->setIcon(QIcon::fromTheme("open-menu", QIcon::fromTheme("application-menu")));
    // A text glyph stands in when the theme has no icon; the same holds for the close button
    // below.
    if (btLockwellCredListMenu_->icon().isNull()) btLockwellCredListMenu_->setText("\u2630");
    btLockwellCredListClose_ = new QToolButton(window_);
    btLockwellCredListClose_->setObjectName("btLockwellCredListClose");
    btLockwellCredListClose_->setIcon(QIcon::fromTheme("window-close"));
    if (btLockwellCredListClose_->icon().isNull()) btLockwellCredListClose_->setText("\u2715");
    top->addWidget(logo);
    top->addWidget(lblLockwellTitle_, 1);
    top->addWidget(btLockwellCredListMenu_);
    top->addWidget(btLockwellCredListClose_);

    tfLockwellCredListSearch_ = new QLineEdit(window_);
    tfLockwellCredListSearch_->setObjectName("tfLockwellCredListSearch");
    tfLockwellCredListSearch_->addAction(QIcon::fromTheme("edit-find"), QLineEdit::LeadingPosition);
    tfLockwellCredListSearch_->setClearButtonEnabled(true);

    ovSecrets_ = new QTreeView(window_);
    ovSecrets_->setObjectName("ovSecrets");
    ovSecrets_->setHeaderHidden(true);
    ovSecrets_->setUniformRowHeights(true);
    ovSecrets_->setMinimumWidth(kPickerTreeWidth);
    // Parented to the controller, so Qt frees the item model with the controller.
    items_ = new QStandardItemModel(this);
    ovSecrets_->setModel(items_);
    lblLoading_ = new QLabel(window_);
    lblLoading_->setObjectName("lblLoading");
    lblLoading_->setAlignment(Qt::AlignCenter);
    lblLoading_->setWordWrap(true);

    auto* left = new QVBoxLayout;
    left->addWidget(tfLockwellCredListSearch_);
    left->addWidget(ovSecrets_, 1);
    // The loading label and the tree share the left column. setLoadingState and
    // didSecretsDataLoaded each show one and hide the other.
    left->addWidget(lblLoading_, 1);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(makeDetailsPanel(), 1);

    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(14, 10, 14, 14);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    // The copy hint floats above the button it names.
    boxCopyHintPanel_ = new QLabel(window_);
    boxCopyHintPanel_->setObjectName("boxCopyHintPanel");
    boxCopyHintPanel_->setAlignment(Qt::AlignCenter);
    boxCopyHintPanel_->setStyleSheet("background: #333; color: white; border-radius: 4px;");
    boxCopyHintPanel_->setFixedHeight(24);
    imgCopyArrow_ = new QLabel(QString::fromUtf8("\u25BC"), window_);
    imgCopyArrow_->setStyleSheet("color: #333;");
    imgCopyArrow_->setFixedSize(12, 8);
    imgCopyArrow_->setAlignment(Qt::AlignCenter);
    // Hidden at first; placeHintOnButton positions and shows it.
    hideHint();

    menuLockwell_ = new QMenu(window_);
    miLockwellUsername_ = menuLockwell_->addAction(QString());
    // Disabled, because the item only displays the account's e-mail.
    miLockwellUsername_->setEnabled(false);
    menuLockwell_->addSeparator();
    miLockwellRefresh_ = menuLockwell_->addAction(QString(), this, [this] { miRefreshClick(); });
    miLockwellAdmin_ = menuLockwell_->addAction(QString(), this, [this] { miLockwellAdminClick(); });
    miLockwellLogout_ = menuLockwell_->addAction(QString(), this, [this] { miLockwellLogoutClick(); });

    connect(btLockwellCredListClose_, &QToolButton::clicked, this, [this] { close(); });
    connect(btLockwellCredListMenu_, &QToolButton::clicked, this, [this] { btLockwellMenuClick(); });
    // The detail buttons exist only once makeDetailsPanel has run in the layout above, so these
    // connects must come after it.
    connect(btLockwellCredListCopyUsername_, &QPushButton::clicked, this, [this] { btCopyUsernameClick(); });
    connect(btLockwellCredListCopyPasswd_, &QPushButton::clicked, this, [this] { btCopyPasswordClick(); });
    connect(btLockwellCredListAutoFill_, &QPushButton::clicked, this, [this] { btAutoFillClick(); });
    connect(tfLockwellCredListSearch_, &QLineEdit::textChanged, this, [this] { searchTextChanged(); });
    // Follows the current row, so keyboard moves as well as clicks update the buttons and details.
    connect(ovSecrets_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { selectionChanged(); });
    // The password value label takes no text interaction, so eventFilter catches its clicks to
    // reveal the password.
    lblSecretPasswordText_->installEventFilter(this);

    formLoadTranslations();
    // The window starts in the loading state with the details hidden until the model delivers.
    setLoadingState();
    boxSecretDetailsSubPanel_->hide();
}

QWidget* LockwellCredSelectViewController::makeDetailsPanel() {
    boxSecretDetailsSubPanel_ = new QWidget(window_);
    boxSecretDetailsSubPanel_->setObjectName("boxSecretDetailsSubPanel");
    auto* layout = new QVBoxLayout(boxSecretDetailsSubPanel_);
    layout->setContentsMargins(8, 0, 0, 0);
    lblLockwellCredListDetailsTitle_ = new QLabel(boxSecretDetailsSubPanel_);
    QFont font = lblLockwellCredListDetailsTitle_->font();
    font.setBold(true);
    lblLockwellCredListDetailsTitle_->setFont(font);
    layout->addWidget(lblLockwellCredListDetailsTitle_);
    auto* form = new QFormLayout;
    // Each call makes a caption and a selectable, wrapping value label, hands both back through
    // the references and adds them as one form row.
    const auto row = [this, form](QLabel*& caption, QLabel*& value, const char* name) {
        caption = new QLabel(boxSecretDetailsSubPanel_);
        value = new QLabel(boxSecretDetailsSubPanel_);
        value->setObjectName(name);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, value);
    };
    row(lblSecretUsername_, lblSecretUsernameText_, "lblSecretUsernameText");
    row(lblSecretPassword_, lblSecretPasswordText_, "lblSecretPasswordText");
    // The password label is not selectable; a click on it asks for the clear password instead.
    lblSecretPasswordText_->setTextInteractionFlags(Qt::NoTextInteraction);
    lblSecretPasswordText_->setCursor(Qt::PointingHandCursor);
    row(lblSecretDescription_, lblSecretDescriptionText_, "lblSecretDescriptionText");
    row(lblSecretType_, lblSecretTypeText_, "lblSecretTypeText");
    row(lblSecretLastModified_, lblSecretLastModifiedText_, "lblSecretLastModifiedText");
    row(lblSecretURL_, lblSecretURLText_, "lblSecretURLText");
    row(lblSecretNote_, lblSecretNoteText_, "lblSecretNoteText");
    layout->addLayout(form);
    layout->addStretch(1);
    lblFillError_ = new QLabel(boxSecretDetailsSubPanel_);
    lblFillError_->setObjectName("lblFillError");
    lblFillError_->setWordWrap(true);
    lblFillError_->setStyleSheet("color: #d9534f;");
    // Shown only when a fill is refused, and hidden again on each selection change.
    lblFillError_->hide();
    layout->addWidget(lblFillError_);
    auto* buttons = new QHBoxLayout;
    btLockwellCredListCopyUsername_ =
        actionButton(boxSecretDetailsSubPanel_, "avatar-default", "btLockwellCredListCopyUsername");
    btLockwellCredListCopyPasswd_ = actionButton(boxSecretDetailsSubPanel_, "edit-copy", "btLockwellCredListCopyPasswd");
    btLockwellCredListAutoFill_ = actionButton(boxSecretDetailsSubPanel_, "go-next", "btLockwellCredListAutoFill");
    buttons->addWidget(btLockwellCredListCopyUsername_);
    buttons->addWidget(btLockwellCredListCopyPasswd_);
    buttons->addStretch(1);
    buttons->addWidget(btLockwellCredListAutoFill_);
    layout->addLayout(buttons);
    return boxSecretDetailsSubPanel_;
}

void LockwellCredSelectViewController::formLoadTranslations() {
    window_->setWindowTitle(qtText(text(kPickerTitleKey)));
    lblLockwellTitle_->setText(qtText(text(kPickerTitleKey)));
    lblLockwellCredListDetailsTitle_->setText(qtText(text(kDetailsKey)));
    lblLoading_->setText(qtText(text(kLoadingKey)));
    lblSecretUsername_->setText(qtText(text(kPickerUsernameKey)));
    lblSecretPassword_->setText(qtText(text(kPickerPasswordKey)));
    lblSecretDescription_->setText(qtText(text(kDescriptionKey)));
    lblSecretType_->setText(qtText(text(kTypeKey)));
    lblSecretLastModified_->setText(qtText(text(kLastModifiedKey)));
    lblSecretURL_->setText(qtText(text(kURLKey)));
    lblSecretNote_->setText(qtText(text(kNoteKey)));
    miLockwellRefresh_->setText(qtText(text(kRefreshKey)));
    miLockwellAdmin_->setText(qtText(text(kPickerAdminKey)));
    miLockwellLogout_->setText(qtText(text(kLogoutKey)));
    btLockwellCredListAutoFill_->setText(qtText(text(kAutoFillKey)));
    btLockwellCredListCopyUsername_->setToolTip(qtText(text(kPickerUsernameKey)));
    btLockwellCredListCopyPasswd_->setToolTip(qtText(text(kPickerPasswordKey)));
}

void LockwellCredSelectViewController::checkIfHasValidLockwellCredentials(std::function<void(bool)> done) {
    lockwellListModel_->hasValidLoginCredentials(std::move(done));
}

void LockwellCredSelectViewController::centerWindow() {
    // Centres over the main window's top-level window; without one, the picker keeps its place.
    const QWidget* over = mainWindow_ ? mainWindow_->window() : nullptr;
    if (!over) return;
    const QRect frame = over->frameGeometry();
    // For a frame at (100, 50) sized 1200 by 800 and a 640 by 460 picker, the picker moves to
    // (380, 220).
    window_->move(frame.x() + (frame.width() - window_->width()) / 2,
                  frame.y() + (frame.height() - window_->height()) / 2);
}

void LockwellCredSelectViewController::setLoadingState() {
    lblLoading_->setText(qtText(text(kLoadingKey)));
    lblLoading_->show();
    ovSecrets_->hide();
    // Searching stays disabled until data arrives.
    tfLockwellCredListSearch_->setEnabled(false);
}

void LockwellCredSelectViewController::showFormFromWindow(QWidget* window) {
    // The session window takes the picker's window with it.
    if (!window_) return;
    // A new session window replaces the one the picker centres over; null keeps the last one.
    if (window) mainWindow_ = window;
    centerWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Data is reloaded only when the search field is empty; with search text in place, the tree
    // already shown stays.
    if (tfLockwellCredListSearch_->text().isEmpty()) {
        setLoadingState();
        lockwellListModel_->loadData();
    }
    // On each show the buttons are disabled and the details hidden until a row is chosen again.
    btLockwellCredListCopyUsername_->setEnabled(false);
    btLockwellCredListCopyPasswd_->setEnabled(false);
    btLockwellCredListAutoFill_->setEnabled(false);
    boxSecretDetailsSubPanel_->hide();
    lockwellListModel_->addFormShowEvent();
    // The e-mail menu item is filled only if the model finds valid credentials and the controller
    // still exists.
    checkIfHasValidLockwellCredentials([weak = weak_from_this()](bool valid) {
        const auto self = weak.lock();
        if (self && valid) self->miLockwellUsername_->setText(qtText(self->lockwellListModel_->accountEmail()));
    });
}

void LockwellCredSelectViewController::close() {
    if (!window_) return;
    // Hiding keeps the window and its tree, so the next show can reuse them.
    hideHint();
    window_->hide();
}

void LockwellCredSelectViewController::didSecretsDataLoaded(const std::shared_ptr<LockwellTreeNode>& root,
                                                            bool isSearch) {
    if (!window_) return;
    secretsTree_ = root;
    delivered_ = true;
    lblLoading_->hide();
    ovSecrets_->show();
    tfLockwellCredListSearch_->setEnabled(true);
    fillOutline(isSearch);
}

void LockwellCredSelectViewController::fillOutline(bool isSearch) {
    // The selection is dropped first, since the rows that named it are about to go.
    selected_.reset();
    items_->clear();
    if (!secretsTree_) return;
    // The root itself becomes the single top row.
    auto* top = rowFor(secretsTree_);
    // Without recursion: the model limits the tree's depth, but a wide tree
    // is built row by row.
    std::vector<std::pair<const LockwellTreeNode*, QStandardItem*>> pending{{secretsTree_.get(), top}};
    while (!pending.empty()) {
        // Depth-first with a stack. The children of one node are appended in one appendRows call,
        // in their tree order.
        const auto [node, item] = pending.back();
        pending.pop_back();
        QList<QStandardItem*> rows;
        rows.reserve(qsizetype(node->childNodes.size()));
        for (const auto& child : node->childNodes) {
            auto* row = rowFor(child);
            rows.append(row);
            // Only non-secret nodes that have children are queued, so secrets are always leaf
            // rows.
            if (child->nodeType != LockwellTreeNode::Secret && !child->childNodes.empty()) {
                pending.emplace_back(child.get(), row);
            }
        }
        if (!rows.isEmpty()) item->appendRows(rows);
    }
    // The top row goes into the model only after its whole subtree is built.
    items_->appendRow(top);
    if (isSearch) {
        // A search result opens fully; a normal load opens only the root's level.
        ovSecrets_->expandAll();
    } else {
        ovSecrets_->expand(items_->index(0, 0));
    }
}

namespace {

// The node's shared owner within the tree, found through its parent.
std::shared_ptr<LockwellTreeNode> ownerOf(const LockwellTreeNode* node, const std::shared_ptr<LockwellTreeNode>& root) {
    // The root is its own owner, and any other node is found by address among its parent's
    // children. A node linked neither way gives null, which leaves nothing selected.
    if (!node) return nullptr;
    if (node == root.get()) return root;
    if (!node->parentNode) return nullptr;
    for (const auto& child : node->parentNode->childNodes) {
        if (child.get() == node) return child;
    }
    return nullptr;
}

QModelIndex indexOf(const QStandardItemModel& items, const LockwellTreeNode* wanted) {
    // Walks every row depth-first from the top row, comparing the node address each row holds. No
    // match gives an invalid index.
    std::vector<QModelIndex> pending{items.index(0, 0)};
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        if (!index.isValid()) continue;
        if (nodeOf(index) == wanted) return index;
        for (int row = 0; row < items.rowCount(index); ++row) pending.push_back(items.index(row, 0, index));
    }
    return {};
}

}  // namespace

void LockwellCredSelectViewController::selectNode(const LockwellTreeNode* node) {
    if (!window_) return;
    const QModelIndex index = indexOf(*items_, node);
    // A node with no row in the current tree is ignored.
    if (!index.isValid()) return;
    ovSecrets_->scrollTo(index);
    ovSecrets_->setCurrentIndex(index);
}

void LockwellCredSelectViewController::selectionChanged() {
    const LockwellTreeNode* node = nodeOf(ovSecrets_->currentIndex());
    selected_ = ownerOf(node, secretsTree_);
    lblFillError_->hide();
    // The rules decide, from the selected node and whether auto fill is allowed, which buttons
    // work and whether details show.
    const auto state = PickerRules::selectionState(selected_.get(), autoFillEnabled_);
    btLockwellCredListCopyUsername_->setEnabled(state.copyUsername);
    btLockwellCredListCopyPasswd_->setEnabled(state.copyPassword);
    btLockwellCredListAutoFill_->setEnabled(state.fill);
    fillDetailsForNode(state.detailsShown ? selected_.get() : nullptr);
}

void LockwellCredSelectViewController::fillDetailsForNode(const LockwellTreeNode* node) {
    // A revealed password is masked again whatever is selected next.
    passwordVisible_ = false;
    wipe(secretPassword_);
    lblSecretPasswordText_->setText(PickerRules::kMaskedPassword);
    // Null, as selectionChanged passes when details are not shown, hides the panel.
    if (!node) {
        boxSecretDetailsSubPanel_->hide();
        return;
    }
    lblSecretUsernameText_->setText(qtText(node->secretUsername));
    lblSecretDescriptionText_->setText(qtText(node->secretName));
    lblSecretTypeText_->setText(qtText(node->secretType));
    lblSecretLastModifiedText_->setText(qtText(
        node->secretLastUpdated ? PickerRules::lastModifiedText(*node->secretLastUpdated) : text(kUnknownKey)));
    lblSecretURLText_->setText(qtText(node->secretURL));
    lblSecretNoteText_->setText(qtText(node->secretNote));
    boxSecretDetailsSubPanel_->show();
}

void LockwellCredSelectViewController::btCopyUsernameClick() {
    if (!window_) return;
    if (!selected_) return;
    // The hint shows only if the model reports the copy done.
    if (lockwellListModel_->handleCopyToClipboard(selected_->secretUsername, false)) {
        placeHintOnButton(btLockwellCredListCopyUsername_, text(kUsernameCopyKey));
    }
}

void LockwellCredSelectViewController::btCopyPasswordClick() {
    if (selected_ && selected_->nodeType == LockwellTreeNode::Secret) {
        // Asks the model for the clear password. The answer's view and reveal flags decide, in
        // didGetPasswordWithSecretID, whether it is copied, revealed or filled.
        lockwellListModel_->handleDoGetPassword(selected_, true, false);
    }
}

void LockwellCredSelectViewController::handleSecretPasswordTextClick() {
    if (selected_ && selected_->nodeType == LockwellTreeNode::Secret) {
        lockwellListModel_->handleDoGetPassword(selected_, true, true);
    }
}

void LockwellCredSelectViewController::btAutoFillClick() {
    if (selected_ && selected_->nodeType == LockwellTreeNode::Secret) {
        lockwellListModel_->handleDoGetPassword(selected_, false, false);
    }
}

void LockwellCredSelectViewController::didGetPasswordWithSecretID(const LockwellFetchedPassword& fetched) {
    if (!window_) return;
    switch (PickerRules::passwordUse(fetched.view, fetched.reveal)) {
        case PickerRules::PasswordUse::Reveal:
            // Only while the entry it was fetched for is still selected.
            if (!selected_ || selected_->secretID != fetched.secretID) return;
            // Kept so that fillDetailsForNode can wipe it when the selection changes.
            secretPassword_ = fetched.password;
            lblSecretPasswordText_->setText(qtText(secretPassword_));
            passwordVisible_ = true;
            return;
        case PickerRules::PasswordUse::Copy:
            if (lockwellListModel_->handleCopyToClipboard(fetched.password, true)) {
                placeHintOnButton(btLockwellCredListCopyPasswd_, text(kPasswordCopyKey));
            }
            return;
        case PickerRules::PasswordUse::Fill:
            break;
    }
    // In a login context, the credentials go to the delegate's login form and the picker closes.
    // Otherwise they go to the model's credential injection.
    if (PickerRules::fillRoute(isLoginContext_) == PickerRules::FillRoute::LoginForm) {
        if (const auto delegate = delegate_.lock()) delegate->didGetCredentialsForLogin(fetched.secretUsername, fetched.password);
        close();
        return;
    }
    const auto status =
        lockwellListModel_->handleCredentialInjection(fetched.secretName, fetched.secretUsername, fetched.password);
    // A refused injection shows its translated reason and leaves the picker open for another
    // choice.
    if (const auto refusal = PickerRules::injectionRefusalKey(status)) {
        lblFillError_->setText(qtText(text(*refusal)));
        lblFillError_->show();
        return;
    }
    close();
}

void LockwellCredSelectViewController::lockwellServerError(const std::optional<std::string>& errorText,
                                                           int64_t code) {
    if (!window_) return;
    // The error replaces the tree in the loading label. The rules build the message from the
    // service's text, the code and the translated failure text.
    ovSecrets_->hide();
    lblLoading_->setText(qtText(PickerRules::errorText(errorText, code, text(kFailureKey))));
    lblLoading_->show();
}

void LockwellCredSelectViewController::placeHintOnButton(QPushButton* button, const std::string& hint) {
    if (!button || hint.empty()) return;
    const int textWidth = QFontMetrics(button->font()).horizontalAdvance(qtText(hint));
    // The button's corner in window coordinates, because the hint widgets are children of the
    // window.
    const QPoint at = button->mapTo(window_, QPoint(0, 0));
    const auto placed = PickerRules::hintPlacement({at.x(), at.y(), button->width(), button->height()},
                                             imgCopyArrow_->width(), imgCopyArrow_->height(),
                                             boxCopyHintPanel_->height(), textWidth);
    boxCopyHintPanel_->setText(qtText(hint));
    // Centred on its button, unless that would cut it at the window's edge.
    const int panelX = std::clamp(placed.panel.x, kHintMargin,
                                  std::max(kHintMargin, window_->width() - placed.panel.width - kHintMargin));
    // Only the panel is clamped; the arrow keeps its computed place. In a 640-wide window, a
    // 120-wide panel placed at 560 moves to 516, and one placed at 0 moves to 4. The max keeps the
    // upper bound at least the margin, as clamp needs, when the panel is wider than the window.
    boxCopyHintPanel_->setGeometry(panelX, placed.panel.y, placed.panel.width, placed.panel.height);
    imgCopyArrow_->move(placed.arrow.x, placed.arrow.y);
    boxCopyHintPanel_->show();
    imgCopyArrow_->show();
    // Raised so they draw over the widgets laid out before them.
    boxCopyHintPanel_->raise();
    imgCopyArrow_->raise();
    // A new hint restarts the timer, so a second copy keeps the hint up for the full lifetime.
    elementCopyHintTimer_.cancel();
    elementCopyHintTimer_ = platform::MainQueue::shared().after(PickerRules::kCopyHintLifetime, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->hideHint();
    });
}

void LockwellCredSelectViewController::hideHint() {
    if (!window_) return;
    boxCopyHintPanel_->hide();
    imgCopyArrow_->hide();
}

void LockwellCredSelectViewController::searchTextChanged() {
    // Each keystroke restarts the delay, so the model is asked only once typing pauses.
    searchTimer_.cancel();
    searchTimer_ = platform::MainQueue::shared().after(PickerRules::kSearchDelay, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->searchTimerSelector();
    });
}

void LockwellCredSelectViewController::searchTimerSelector() {
    if (!window_) return;
    // The text is read when the timer fires, so the latest text is the one searched.
    lockwellListModel_->handleSearchRequest(tfLockwellCredListSearch_->text().toStdString());
}

void LockwellCredSelectViewController::btLockwellMenuClick() {
    if (!window_) return;
    // The e-mail is read again each time the menu opens.
    miLockwellUsername_->setText(qtText(lockwellListModel_->accountEmail()));
    // Pops up just below the menu button, at its left edge.
    menuLockwell_->popup(btLockwellCredListMenu_->mapToGlobal(QPoint(0, btLockwellCredListMenu_->height())));
}

void LockwellCredSelectViewController::miRefreshClick() {
    if (!window_) return;
    setLoadingState();
    // The same reload that a show with an empty search field starts.
    lockwellListModel_->loadData();
}

void LockwellCredSelectViewController::miLockwellAdminClick() { lockwellListModel_->handleLockwellAdminOpenRequest(); }

void LockwellCredSelectViewController::miLockwellLogoutClick() {
    if (!window_) return;
    lockwellListModel_->handleLockwellLogout();
    // The window closes before the delegate hears of the logout.
    close();
    if (const auto delegate = delegate_.lock()) delegate->didLockwellLogOut();
}

bool LockwellCredSelectViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblSecretPasswordText_ && event->type() == QEvent::MouseButtonRelease) {
        handleSecretPasswordTextClick();
        // The release is consumed so the label handles it no further; other events go on to Qt.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace viewer
