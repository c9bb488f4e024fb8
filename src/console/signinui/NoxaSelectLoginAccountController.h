#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/signin/NoxaLoginAccountOption.h"

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTreeView;

namespace console {

class LoginController;

// The classic login window's account sheet: one row "label (region)" per
// account that the sign-on or the pre-login offered; OK hands the selected
// one to the login controller, cancel tells it nothing.
//
// Threads: main thread only.
class NoxaSelectLoginAccountController : public QDialog {
public:
    NoxaSelectLoginAccountController(QWidget* mainWindow, std::weak_ptr<LoginController> loginController);

    // Shows `options` as a sheet on the main window; an account selected in
    // an earlier list is forgotten.
    void showSelector(std::vector<NoxaLoginAccountOption> options);
    void close();
    void okClick();
    void cancelClick();

    // The text of `key` in the program's own table for the system's
    // language; empty when the table lacks it.
    static std::string programString(const std::string& key);

    QTreeView* accountsOV() const { return accountsOV_; }
    QPushButton* okBtn() const { return okBtn_; }
    QPushButton* cancelBtn() const { return cancelBtn_; }
    QLabel* windowTitleField() const { return windowTitle_; }
    QLabel* windowInformativeText() const { return windowInformativeText_; }
    const std::optional<NoxaLoginAccountOption>& selectedLoginAccount() const { return selectedLoginAccount_; }

private:
    void selectionChanged();

    QLabel* windowTitle_ = nullptr;
    QLabel* windowInformativeText_ = nullptr;
    QTreeView* accountsOV_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
    QWidget* mainWindow_ = nullptr;
    std::vector<NoxaLoginAccountOption> loginAccountOptions_;
    std::optional<NoxaLoginAccountOption> selectedLoginAccount_;
    std::weak_ptr<LoginController> loginController_;
};

}  // namespace console
