/*
 * Shows a window-modal dialog that lists login account options, each as "label (region)".
 * showSelector loads a new list and clears any earlier choice. Selecting a row stores the matching
 * option and enables OK. OK passes that option to the LoginController through a weak pointer and
 * closes the dialog; Cancel only closes. All texts come from the system language's table, not the
 * console's.
 */
#include "console/signinui/NoxaSelectLoginAccountController.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/signin/LoginController.h"
#include "console/signin/SignInBrowser.h"

namespace console {

namespace {

// The product line's name in the sheet's explanation.
constexpr const char* kProductLineName = "Steerwell";
// The height of one account row.
constexpr int kAccountRowHeight = 30;

// Converts a UTF-8 std::string to a QString, with no lookup.
QString accountSheetText(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

std::string NoxaSelectLoginAccountController::programString(const std::string& key) {
    // The program's table for the system's language, whatever language the
    // console itself shows.
    static const NoxaLanguage systemTable(NoxaLanguage::languagesFolder(), [] {
        const auto preferred = NoxaLanguage::getPreferredLanguages();
        return preferred.empty() ? std::nullopt : std::optional<std::string>(preferred.front());
    }());
    const auto bundle = systemTable.bundle();
    // A missing table or a missing key both give an empty string.
    if (!bundle) return {};
    return bundle->find(key).value_or("");
}

NoxaSelectLoginAccountController::NoxaSelectLoginAccountController(QWidget* mainWindow,
                                                                   std::weak_ptr<LoginController> loginController)
    : QDialog(mainWindow), mainWindow_(mainWindow), loginController_(std::move(loginController)) {
    setWindowModality(Qt::WindowModal);
    resize(420, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    windowTitle_ = new QLabel(accountSheetText(programString("multiple_product_accounts_title")), this);
    QFont titleFont = windowTitle_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    windowTitle_->setFont(titleFont);
    windowInformativeText_ = new QLabel(
        accountSheetText(substitute(programString("multiple_product_accounts_format"), "%@", kProductLineName)), this);
    windowInformativeText_->setWordWrap(true);

    accountsOV_ = new QTreeView(this);
    model_ = new QStandardItemModel(this);
    accountsOV_->setModel(model_);
    accountsOV_->setHeaderHidden(true);
    accountsOV_->setRootIsDecorated(false);
    accountsOV_->setItemsExpandable(false);
    accountsOV_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    accountsOV_->setSelectionMode(QAbstractItemView::SingleSelection);
    // setModel gives the view a new selection model, so this connection must come after it.
    connect(accountsOV_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChanged(); });

    okBtn_ = new QPushButton(accountSheetText(programString("ok")), this);
    cancelBtn_ = new QPushButton(accountSheetText(programString("cancel")), this);
    okBtn_->setDefault(true);
    // OK stays disabled until a row is selected.
    okBtn_->setEnabled(false);
    connect(okBtn_, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancelBtn_, &QPushButton::clicked, this, [this] { cancelClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn_);
    buttons->addWidget(okBtn_);

    layout->addWidget(windowTitle_);
    layout->addWidget(windowInformativeText_);
    layout->addWidget(accountsOV_, 1);
    layout->addLayout(buttons);
}

void NoxaSelectLoginAccountController::showSelector(std::vector<NoxaLoginAccountOption> options) {
    loginAccountOptions_ = std::move(options);
    // A choice of an earlier list must not travel with this one.
    selectedLoginAccount_.reset();
    okBtn_->setEnabled(false);
    model_->clear();
    QFont rowFont(QStringLiteral("Helvetica Neue"), 14, QFont::Medium);
    // Rows are appended in list order, so row i always stands for loginAccountOptions_[i].
    for (const auto& option : loginAccountOptions_) {
        auto* item = new QStandardItem(accountSheetText(option.label + " (" + option.regionFriendlyName + ")"));
        item->setFont(rowFont);
        item->setSizeHint(QSize(100, kAccountRowHeight));
        model_->appendRow(item);
    }
    // If mainWindow_ is null, the list is loaded but the dialog is not shown; open does not block.
    if (mainWindow_) open();
}

void NoxaSelectLoginAccountController::close() { QDialog::close(); }

void NoxaSelectLoginAccountController::selectionChanged() {
    const auto rows = accountsOV_->selectionModel()->selectedRows();
    // Losing the selection returns here, which keeps the previous choice and leaves OK enabled.
    if (rows.isEmpty()) return;
    const auto row = static_cast<size_t>(rows.front().row());
    // Rows outside the list are ignored.
    if (row >= loginAccountOptions_.size()) return;
    selectedLoginAccount_ = loginAccountOptions_[row];
    okBtn_->setEnabled(true);
}

void NoxaSelectLoginAccountController::okClick() {
    if (!selectedLoginAccount_) return;
    // The option is copied so the value passed stays valid even if the handler reloads this
    // dialog.
    const NoxaLoginAccountOption chosen = *selectedLoginAccount_;
    // If the controller is already gone, the choice is dropped and the dialog just closes.
    if (auto controller = loginController_.lock()) controller->handleAccountOptionSelection(chosen);
    close();
}

// Cancel sends nothing to the LoginController.
void NoxaSelectLoginAccountController::cancelClick() { close(); }

}  // namespace console
