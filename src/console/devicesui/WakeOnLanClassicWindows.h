#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "console/devices/DeviceRecords.h"

class QLabel;

namespace platform {
class UserDefaults;
}

namespace console {

class ConfigIniManager;
class MyComputersModel;
class NoxaButton;
class NoxaCheckBox;
class NoxaGroupsTreeViewController;

// The classic device list's warning before a wake-on-LAN host is chosen.
// Ticking its box stores a value under the warning's setting, after which
// the list skips it (`wakeWarningSkipped`).
//
// Threads: main thread only.
class WakeOnLanWarningController : public QDialog {
public:
    explicit WakeOnLanWarningController(platform::UserDefaults& defaults);

    // Centred over the main window and application-modal; OK then runs
    // `showWOLWindow`.
    void showWarning(std::function<void()> showWOLWindow, QWidget* mainWindow);
    void OkClick();

    NoxaCheckBox* dontShowAgain() const { return dontShowAgain_; }
    QLabel* informativeLbl() const { return informativeLbl_; }

private:
    platform::UserDefaults& defaults_;
    std::function<void()> showWOLWindow_;
    NoxaCheckBox* dontShowAgain_;
    QLabel* informativeLbl_;
};

// The classic list's window that picks the host device to wake a target,
// made once and reused for every target, and its notice that the command
// went out. Its remember box shares the sheet's remembered hosts: the
// remembered host is preselected, and OK stores or forgets it.
//
// Threads: main thread only.
class WakeOnLanController : public QDialog {
public:
    // The settings outlive the window.
    WakeOnLanController(std::shared_ptr<MyComputersModel> computersModel, ConfigIniManager& settings);
    ~WakeOnLanController() override;

    void setDataModel(std::shared_ptr<MyComputersModel> computersModel) { computersModel_ = std::move(computersModel); }
    // Nothing happens without a main window.
    void showView(QWidget* mainWindow, const std::string& serverUID, const std::string& serverName);
    void OkClick();
    void CancelClick();
    void showSuccessWindow();
    void dismissSuccessWindow();

    const std::shared_ptr<Computer>& selectedComputer() const { return selectedComputer_; }
    NoxaGroupsTreeViewController* hostsTree() const { return hostsTree_; }
    NoxaCheckBox* rememberWOLCheck() const { return rememberWOLCheck_; }
    QLabel* wolInfoLbl() const { return wolInfoLbl_; }
    QDialog* successWindow() const { return successWindow_; }

private:
    std::shared_ptr<MyComputersModel> computersModel_;
    ConfigIniManager& settings_;
    std::string serverUIDtoAwake_;
    std::string serverName_;
    std::shared_ptr<Computer> selectedComputer_;
    std::shared_ptr<ComputerGroup> hosts_;
    QLabel* wolInfoLbl_;
    QWidget* treeHolder_;
    NoxaGroupsTreeViewController* hostsTree_ = nullptr;
    NoxaCheckBox* rememberWOLCheck_;
    QDialog* successWindow_;
};

}  // namespace console
