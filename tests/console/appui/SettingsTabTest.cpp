#include <gtest/gtest.h>

#include <QDir>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "console/app/SettingsTabRules.h"
#include "console/appui/NoxaSettingsViewController.h"
#include "console/common/AutostartEntry.h"
#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaPopUpButton.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/SecretStore.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"
#include "support/QtApplication.h"
#include "ShownAlerts.h"

namespace console {
namespace {

namespace fs = std::filesystem;

class SettingsTabTest : public ::testing::Test {
protected:
    SettingsTabTest() {
        farlink::test::qtApplication();
        platform::MainQueue::install(main);
        configHome = fs::path(::testing::TempDir()) / ("settings-tab-" + std::to_string(::getpid()));
        fs::remove_all(configHome);
        fs::create_directories(configHome);
        previousConfigHome = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    }
    ~SettingsTabTest() override {
        if (previousConfigHome.empty()) ::unsetenv("XDG_CONFIG_HOME");
        else ::setenv("XDG_CONFIG_HOME", previousConfigHome.c_str(), 1);
        fs::remove_all(configHome);
        platform::MainQueue::install(nullptr);
    }

    // `onDesktop`: the log folder and the password page open through the
    // desktop, as in the program.
    std::unique_ptr<NoxaSettingsViewController> makeTab(bool onDesktop = false) {
        NoxaSettingsViewController::Actions actions;
        actions.applyLanguage = [this] { ++languageApplied; };
        actions.configureVideoUploader = [this](QWidget*) { ++uploaderOpened; };
        if (!onDesktop) {
            actions.showFolder = [this](const std::string& folder) { shownFolder = folder; };
            actions.changePassword = [] {};
        }
        auto tab = std::make_unique<NoxaSettingsViewController>(settings, actions);
        tab->view()->resize(640, 620);
        return tab;
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    fs::path configHome;
    std::string previousConfigHome;
    // A new store for every test.
    static fs::path freshDefaultsFile() {
        const fs::path file =
            fs::path(::testing::TempDir()) / ("settings-tab-defaults-" + std::to_string(::getpid()) + ".json");
        fs::remove(file);
        return file;
    }
    platform::UserDefaults defaults{freshDefaultsFile(), 0};
    std::shared_ptr<AutostartEntry> autostart = std::make_shared<AutostartEntry>("/opt/far link/bin/farlink-console");
    ConfigIniManager settings{defaults, {std::make_shared<platform::MemorySecretStore>(), nullptr, autostart}};
    int languageApplied = 0;
    int uploaderOpened = 0;
    std::string shownFolder;
};

TEST_F(SettingsTabTest, StartAtLoginWritesAndRemovesTheAutostartEntry) {
    auto tab = makeTab();
    const fs::path entry = configHome / "autostart" / "farlink-console.desktop";
    EXPECT_EQ(AutostartEntry::entryPath(), entry);
    EXPECT_EQ(tab->startOnLoginCheckBox->checkValue(), CheckState::off);

    tab->startOnLoginCheckBox->click();
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_EQ(tab->startOnLoginCheckBox->checkValue(), CheckState::on);
    std::ifstream in(entry);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Exec=\"/opt/far link/bin/farlink-console\"\n"), std::string::npos) << text;

    tab->startOnLoginCheckBox->click();
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(tab->startOnLoginCheckBox->checkValue(), CheckState::off);

    // An entry the desktop hides counts as off.
    fs::create_directories(entry.parent_path());
    std::ofstream(entry) << "[Desktop Entry]\nExec=x\nHidden=true\n";
    EXPECT_FALSE(autostart->isEnabled());

    // A refused change shows the real state: the folder cannot be made.
    fs::remove_all(configHome / "autostart");
    std::ofstream(configHome / "autostart") << "a file";
    tab->startOnLoginCheckBox->click();
    EXPECT_EQ(tab->startOnLoginCheckBox->checkValue(), CheckState::off);
}

TEST_F(SettingsTabTest, ChecksAndListsWriteTheStore) {
    settings.setOpenLastSelectedTab(true);
    settings.setDefaultTab(1);
    settings.setViewerColorDepth(std::string("DEFAULT_COLOR_DEPTH_PURPLE"));
    settings.setLanguage(std::string("pt-BR"));
    auto tab = makeTab();
    EXPECT_EQ(tab->startScreenPopUp->selectedItemIndex(), 6) << "last opened, whatever the default tab";
    EXPECT_EQ(tab->viewerColorDepth->selectedItemIndex(), 0);
    EXPECT_EQ(settings.viewerColorDepth(), "DEFAULT_COLOR_DEPTH_PURPLE") << "not rewritten until chosen";
    EXPECT_EQ(tab->languagePopUp->selectedItemIndex(), 1);
    EXPECT_EQ(tab->videoUploaderCheckBox->checkValue(), CheckState::on) << "the uploader is on unless switched off";

    tab->startScreenPopUp->setSelectedItemIndex(2);
    tab->startScreenPopUpAction();
    EXPECT_FALSE(settings.openLastSelectedTab());
    EXPECT_EQ(settings.defaultTab(), 2);
    tab->startScreenPopUp->setSelectedItemIndex(6);
    tab->startScreenPopUpAction();
    EXPECT_TRUE(settings.openLastSelectedTab());
    EXPECT_EQ(settings.defaultTab(), 2);

    tab->viewerColorDepth->setSelectedItemIndex(3);
    tab->viewerColorDepthAction();
    EXPECT_EQ(settings.viewerColorDepth(), "DEFAULT_COLOR_DEPTH_HIGH_COLOR");
    tab->languagePopUp->setSelectedItemIndex(4);
    tab->languagePopUpAction();
    EXPECT_EQ(settings.language(), "de");
    EXPECT_EQ(languageApplied, 1);

    for (NoxaCheckBox* box : {tab->trayNotificationsCheckBox, tab->playSoundCheckBox, tab->startMinimizedCheckBox,
                              tab->signMeAutomaticallyCheckBox, tab->videoUploaderCheckBox}) {
        box->click();
    }
    EXPECT_TRUE(settings.trayNotificationOnRequest());
    EXPECT_TRUE(settings.soundOnRequest());
    EXPECT_TRUE(settings.startMinimized());
    EXPECT_TRUE(settings.signInAutomatically());
    EXPECT_FALSE(settings.videoUploaderEnabled());

    tab->configureVideoUploaderButton->click();
    EXPECT_EQ(uploaderOpened, 1);
    tab->showLogsAction();
    EXPECT_EQ(shownFolder, ConfigIniManager::fullLogsPath().string());

    QDir().mkpath(QStringLiteral(FARLINK_GALLERY_DIR));
    tab->view()->grab().save(QStringLiteral(FARLINK_GALLERY_DIR) + "/settings-tab.png");
}

// Show logs and Change password need the desktop's file manager and
// browser. Where the desktop has none for them, an alert over the tab says
// what could not be opened and why, once for each click.
TEST_F(SettingsTabTest, WhatTheDesktopDoesNotOpenIsToldOncePerClick) {
    platform::RecordingURLOpener desktop;
    desktop.refuseAll();
    auto tab = makeTab(true);
    tab->view()->show();
    const std::string folder = ConfigIniManager::fullLogsPath().string();

    tab->showLogsButton->click();
    main->drain();
    auto shown = shownAlerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains("The log folder cannot be opened")) << shown[0].join('|').toStdString();
    EXPECT_TRUE(shown[0].join('|').contains("No file manager on this computer took the folder"));
    EXPECT_TRUE(shown[0].join('|').contains(QString::fromStdString(folder))) << "where to look by hand";
    const QUrl address = QUrl::fromLocalFile(QString::fromStdString(folder));
    EXPECT_EQ(desktop.refused(), std::vector<std::string>{address.toString(QUrl::FullyEncoded).toStdString()});
    QDir().mkpath(QStringLiteral(FARLINK_GALLERY_DIR));
    EXPECT_TRUE(shownAlert()->grab().save(QStringLiteral(FARLINK_GALLERY_DIR) + "/settings-log-folder-not-opened.png"));
    closeAlerts();

    tab->changePasswordButton->click();
    main->drain();
    shown = shownAlerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains("The password page cannot be opened")) << shown[0].join('|').toStdString();
    EXPECT_TRUE(shown[0].join('|').contains("No web browser on this computer took its address."));
    EXPECT_FALSE(shown[0].join('|').contains("recover_password")) << "no address on the screen";
    ASSERT_EQ(desktop.refused().size(), 2u);
    EXPECT_NE(desktop.refused()[1].find("/sso/recover_password.php?email="), std::string::npos);
    closeAlerts();

    // A desktop that takes them tells nothing.
    desktop.refuseAll(false);
    tab->showLogsButton->click();
    tab->changePasswordButton->click();
    main->drain();
    EXPECT_TRUE(shownAlerts().empty());
    EXPECT_EQ(desktop.opened().size(), 2u);
}

TEST(SettingsTabRules, LanguageSelectionTakesTheLastMatchingCode) {
    const auto& codes = NoxaLanguage::getAvailableLocalizationsArray();
    const std::pair<const char*, size_t> cases[] = {{"de-AT", 4}, {"ja", 0}, {"pt-BR", 1}, {"", 0}, {"it", 5}};
    for (const auto& [language, index] : cases) {
        EXPECT_EQ(SettingsTabRules::languageIndex(codes, language), index) << language;
    }
    EXPECT_EQ(SettingsTabRules::startScreenIndex(false, 3), 3u);
    EXPECT_FALSE(SettingsTabRules::startScreenIndex(false, 42));
}

}  // namespace
}  // namespace console
