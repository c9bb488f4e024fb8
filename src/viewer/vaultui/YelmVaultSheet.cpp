/*
 * Builds the vault-list sheet: a dialog holding a frame with a title, a description and a content
 * area, and the vault list inside that area. The constructor builds everything once and keeps the
 * dialog after it closes. Present fills in the texts, sets the list's action title and opens the
 * dialog. Dismiss empties the password field and ends the dialog quietly. Rejecting the dialog
 * through its window calls the list's cancel.
 */
#include "viewer/vaultui/YelmVaultSheet.h"

#include <QLabel>
#include <QVBoxLayout>

#include "viewer/vault/YelmCredentialsStoreScreenDescription.h"

namespace viewer {

YelmVaultListContainerViewController::YelmVaultListContainerViewController(QWidget* parent)
    : NoxaViewController(parent),
      titleTextField_(new QLabel(this)),
      descriptionTextField_(new QLabel(this)),
      containerView_(new QWidget(this)),
      containerLayout_(new QVBoxLayout(containerView_)) {
    setObjectName("YelmVaultListContainerViewController");
    QFont font = titleTextField_->font();
    font.setBold(true);
    // The title uses the base font, bold and 1.3 times larger.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    titleTextField_->setFont(font);
    descriptionTextField_->setWordWrap(true);
    containerLayout_->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleTextField_);
    layout->addWidget(descriptionTextField_);
    layout->addWidget(containerView_, 1);
    loadViewIfNeeded();
}

void YelmVaultListContainerViewController::setContentViewController(QWidget* content) {
    // Each old widget is hidden but not deleted; it stays a child of the container area. Passing
    // the widget already shown keeps it visible.
    while (QLayoutItem* item = containerLayout_->takeAt(0)) {
        if (QWidget* old = item->widget(); old && old != content) old->hide();
        delete item;
    }
    content_ = content;
    if (content) {
        content->setParent(containerView_);
        containerLayout_->addWidget(content);
        content->show();
    }
}

QtYelmVaultSheet::QtYelmVaultSheet(QWidget* carryingWindow, YelmVaultsListViewController::Language language) {
    window_ = new QDialog(carryingWindow);
    window_->setObjectName("SecretVaultsSheet");
    window_->setWindowTitle(QString::fromStdString(yelmVaultText("Secret Vaults")));
    window_->setWindowModality(carryingWindow ? Qt::WindowModal : Qt::ApplicationModal);
    // The dialog survives closing, so later calls to present can open it again.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    container_ = new YelmVaultListContainerViewController(window_);
    // The list gets its parent when the container takes it as content.
    list_ = new YelmVaultsListViewController(std::move(language));
    container_->setContentViewController(list_);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container_);
    window_->resize(680, 440);
    listView_ = std::make_shared<YelmVaultsListViewAdapter>(list_);
    // Closing the sheet by its window (Escape, the close box) is the list's
    // cancel.
    QObject::connect(window_, &QDialog::rejected, window_, [list = list_] {
        if (list) list->cancelButtonTapped();
    });
}

QtYelmVaultSheet::~QtYelmVaultSheet() {
    // The password is emptied before the dialog's deletion is scheduled.
    if (list_) list_->wipePassword();
    if (window_) window_->deleteLater();
}

void QtYelmVaultSheet::present(const YelmCredentialsStoreScreenDescription& description,
                               std::function<void()> completion) {
    // Without a window or a container only the completion runs.
    if (container_ && window_) {
        if (list_) list_->setDefaultAction(description.defaultActionTitle);
        container_->titleTextField()->setText(QString::fromStdString(description.screenTile));
        container_->descriptionTextField()->setText(QString::fromStdString(description.screenDescription));
        window_->open();
    }
    // The completion runs right after open() returns, not when the sheet closes.
    if (completion) completion();
}

void QtYelmVaultSheet::dismiss(std::function<void()> completion) {
    if (list_) list_->wipePassword();
    // The password is wiped even when the sheet is not visible; only the close itself is skipped.
    if (window_ && window_->isVisible()) {
        // Ending the sheet is no cancel of its own.
        window_->blockSignals(true);
        window_->done(QDialog::Accepted);
        window_->blockSignals(false);
    }
    if (completion) completion();
}

}  // namespace viewer
