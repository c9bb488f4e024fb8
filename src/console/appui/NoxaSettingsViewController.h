#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/appui/NoxaMainViewTabController.h"

class QLabel;

namespace console {

class ConfigIniManager;
class NoxaButton;
class NoxaCheckBox;
class NoxaPopUpButton;

// The settings tab: the technician's preferences, each written to the
// settings store when it changes, starting at login, the uploader's switch
// (which takes effect at the next start) and its settings window, the log
// folder and the password-recovery page.
//
// Threads: main thread only.
class NoxaSettingsViewController final : public NoxaMainViewTabController {
public:
    // What the tab's buttons open; the defaults open the real thing.
    struct Actions {
        // The language chosen: applied to the console and its tabs.
        std::function<void()> applyLanguage;
        std::function<void(QWidget* parent)> configureVideoUploader;
        std::function<void(const std::string& folder)> showFolder;
        std::function<void()> changePassword;
    };

    explicit NoxaSettingsViewController(ConfigIniManager& settings, Actions actions = {});

    void trayNotificationsAction();
    void playSoundAction();
    void videoUploaderEnbledAction();
    void startMinimizedAction();
    void signMeAutomaticallyAction();
    void startOnLoginAction();
    void startScreenPopUpAction();
    void languagePopUpAction();
    void viewerColorDepthAction();
    void configureVideoUploaderAction();
    void showLogsAction();
    void changePasswordAction();

    NoxaCheckBox* trayNotificationsCheckBox = nullptr;
    NoxaCheckBox* playSoundCheckBox = nullptr;
    NoxaCheckBox* videoUploaderCheckBox = nullptr;
    NoxaButton* configureVideoUploaderButton = nullptr;
    NoxaPopUpButton* startScreenPopUp = nullptr;
    NoxaCheckBox* startOnLoginCheckBox = nullptr;
    NoxaCheckBox* startMinimizedCheckBox = nullptr;
    NoxaCheckBox* signMeAutomaticallyCheckBox = nullptr;
    NoxaButton* changePasswordButton = nullptr;
    NoxaPopUpButton* languagePopUp = nullptr;
    NoxaButton* showLogsButton = nullptr;
    NoxaPopUpButton* viewerColorDepth = nullptr;

    // The uploader's settings window as saved: opens over `parent`, saves
    // the configuration file on Save.
    static void presentUploaderSettings(QWidget* parent);

protected:
    std::unique_ptr<QWidget> loadView() override;

private:
    ConfigIniManager& settings_;
    Actions actions_;
};

}  // namespace console
