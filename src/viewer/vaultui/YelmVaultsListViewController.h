#pragma once

#include <QPointer>
#include <QStandardItemModel>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "viewer/vault/YelmVaultsListCoordinator.h"
#include "viewer/vault/YelmVaultsListLook.h"
#include "viewer/widgets/NoxaViewController.h"

class QLabel;
class QTreeView;
class QTextEdit;

namespace viewer {

class NoxaButton;
class YelmCheckButton;
class YelmPasswordView;

// The vault list: the tree of vaults and secrets (a root row, the vaults,
// their secrets), the selected vault's description, password and keep box,
// the selected secret's details, and the cancel, add and action buttons.
// It applies the states its coordinator hands it and reports the
// technician's actions.
//
// Threads: main thread only.
class YelmVaultsListViewController final : public NoxaViewController {
public:
    using Language = std::function<std::string(const std::string&)>;

    // Roles of the tree's rows: what a row stands for, and where.
    static constexpr int kKindRole = Qt::UserRole + 1;
    static constexpr int kVaultRole = Qt::UserRole + 2;
    static constexpr int kSecretRole = Qt::UserRole + 3;
    enum Kind { kRootRow = 1, kVaultRow = 2, kSecretRow = 3 };

    explicit YelmVaultsListViewController(Language language, QWidget* parent = nullptr);

    void setScenario(const YelmVaultsListViewScenario& scenario);
    void setDefaultAction(const std::string& title);
    void setActions(YelmVaultsListView::Actions actions) { actions_ = std::move(actions); }
    void applyViewState(const YelmCredentialsStoreListViewState& state);
    // Empties the password field (the sheet ends).
    void wipePassword();

    // Actions of the controls.
    void cancelButtonTapped();
    void injectButtonTapped();
    void addButtonTapped();
    void vaultsTreeViewAction();
    void vaultCacheButtonTapped();

    QTreeView* vaultsTreeView() const { return vaultsTreeView_; }
    QStandardItemModel* treeModel() const { return model_; }
    YelmPasswordView* vaultPasswordView() const { return vaultPasswordView_; }
    YelmCheckButton* cachePasswordButton() const { return cachePasswordButton_; }
    NoxaButton* injectButton() const { return injectButton_; }
    NoxaButton* addButton() const { return addButton_; }
    NoxaButton* cancelButton() const { return cancelButton_; }
    QLabel* secretNameTextField() const { return secretNameTextField_; }
    QLabel* lastUsedTextField() const { return lastUsedTextField_; }
    QLabel* lastModifiedTextField() const { return lastModifiedTextField_; }
    QTextEdit* vaultDescriptionTextView() const { return vaultDescriptionTextView_; }
    // Whether the password view shows its error look.
    bool errorShown() const { return errorShown_; }

protected:
    void loadView() override;
    void applyTheme() override;
    void applyLocalization() override;

private:
    void rebuildTree(const YelmVaultsList& list);
    void showErrorIfRequired(YelmVaultsListLook::ErrorMark mark);
    QString text(const std::string& key) const;

    Language language_;
    YelmVaultsListViewScenario scenario_;
    std::string defaultAction_;
    YelmVaultsListView::Actions actions_;
    std::optional<YelmCredentialsStoreListViewState> viewState_;
    // The items the tree shows now, by row.
    std::vector<YelmVaultItem> items_;
    bool applying_ = false;
    bool errorShown_ = false;

    QStandardItemModel* model_ = nullptr;
    QTreeView* vaultsTreeView_ = nullptr;
    QTextEdit* vaultDescriptionTextView_ = nullptr;
    QLabel* vaultDescriptionTitleTextField_ = nullptr;
    QLabel* secretNameTextField_ = nullptr;
    QLabel* secretNameTitleTextField_ = nullptr;
    QLabel* lastUsedTextField_ = nullptr;
    QLabel* lastUsedTitleTextField_ = nullptr;
    QLabel* lastModifiedTextField_ = nullptr;
    QLabel* lastModifiedTitleTextField_ = nullptr;
    QLabel* lblInsertPasswordDescription_ = nullptr;
    YelmPasswordView* vaultPasswordView_ = nullptr;
    YelmCheckButton* cachePasswordButton_ = nullptr;
    NoxaButton* cancelButton_ = nullptr;
    NoxaButton* injectButton_ = nullptr;
    NoxaButton* addButton_ = nullptr;
};

// The list's widget as its coordinator sees it; does nothing once the
// widget is gone.
class YelmVaultsListViewAdapter final : public YelmVaultsListView {
public:
    explicit YelmVaultsListViewAdapter(YelmVaultsListViewController* view) : view_(view) {}
    void setScenario(const YelmVaultsListViewScenario& scenario) override {
        if (view_) view_->setScenario(scenario);
    }
    void setDefaultAction(const std::string& title) override {
        if (view_) view_->setDefaultAction(title);
    }
    void setActions(Actions actions) override {
        if (view_) view_->setActions(std::move(actions));
    }
    void applyViewState(const YelmCredentialsStoreListViewState& state) override {
        if (view_) view_->applyViewState(state);
    }

private:
    QPointer<YelmVaultsListViewController> view_;
};

}  // namespace viewer
