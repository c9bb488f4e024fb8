#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "viewer/vault/YelmCredentialsStoreCoordinator.h"
#include "viewer/vaultui/YelmVaultsListViewController.h"

class QLabel;
class QVBoxLayout;

namespace viewer {

// The frame of the vault window: a title, a description line and the area
// that holds the list.
class YelmVaultListContainerViewController final : public NoxaViewController {
public:
    explicit YelmVaultListContainerViewController(QWidget* parent = nullptr);
    // Puts the content into the container area, replacing what was there.
    void setContentViewController(QWidget* content);
    QWidget* contentViewController() const { return content_; }
    QLabel* titleTextField() const { return titleTextField_; }
    QLabel* descriptionTextField() const { return descriptionTextField_; }

private:
    QLabel* titleTextField_;
    QLabel* descriptionTextField_;
    QWidget* containerView_;
    QVBoxLayout* containerLayout_;
    QPointer<QWidget> content_;
};

// The "Secret Vaults" sheet: a dialog modal to the carrying window alone
// (the session window, or the administrator-rights window), holding the
// frame and the list. Closing the dialog by its window counts as the
// list's cancel. When the sheet ends the password field is emptied.
//
// Threads: main thread only.
class QtYelmVaultSheet final : public YelmVaultSheet {
public:
    QtYelmVaultSheet(QWidget* carryingWindow, YelmVaultsListViewController::Language language);
    ~QtYelmVaultSheet() override;

    std::shared_ptr<YelmVaultsListView> listView() override { return listView_; }
    void present(const YelmCredentialsStoreScreenDescription& description, std::function<void()> completion) override;
    void dismiss(std::function<void()> completion) override;

    QDialog* window() const { return window_; }
    YelmVaultListContainerViewController* container() const { return container_; }
    YelmVaultsListViewController* list() const { return list_; }

private:
    QPointer<QDialog> window_;
    QPointer<YelmVaultListContainerViewController> container_;
    QPointer<YelmVaultsListViewController> list_;
    std::shared_ptr<YelmVaultsListView> listView_;
};

}  // namespace viewer
