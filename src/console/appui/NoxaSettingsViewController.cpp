/*
 * Builds the settings tab: one column of check boxes, buttons and pop-ups. Each control is filled
 * from ConfigIniManager when the view is made and writes its own setting back as soon as it
 * changes. Actions that reach beyond the tab (applying a language, configuring the video uploader,
 * showing the log folder, changing the password) come in through Actions, and the constructor
 * fills any that were left empty with defaults. Pop-up items carry their stored value as item
 * data, so the handlers read the selected item's data rather than its position.
 */
#include "console/appui/NoxaSettingsViewController.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "console/app/NoxaConsoleAppController.h"
#include "console/app/SettingsTabRules.h"
#include "console/appui/NoxaMainWindowController.h"
#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/NoxaResetPasswordHelper.h"
#include "console/uploader/NoxaVideoUploaderConfig.h"
#include "console/uploaderui/NoxaVideoUploaderSettingsViewController.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaLabel.h"
#include "console/widgets/NoxaPopUpButton.h"
#include "console/widgets/UnopenedAlert.h"

namespace console {

namespace {

QString textFor(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

// Maps a stored bool onto the check box's states. In isOn, any state other than on reads as off.
CheckState stateOf(bool on) { return on ? CheckState::on : CheckState::off; }
bool isOn(const NoxaCheckBox* box) { return box->checkValue() == CheckState::on; }

// Section titles are the localized text shown in bold.
QLabel* heading(const char* key) {
    auto* label = new NoxaLabel(textFor(key));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

NoxaSettingsViewController::NoxaSettingsViewController(ConfigIniManager& settings, Actions actions)
    : settings_(settings), actions_(std::move(actions)) {
    // Each default is installed only for an action the caller left empty.
    if (!actions_.applyLanguage) {
        actions_.applyLanguage = [this] {
            // Before the tab is attached to a main window, the new language is only stored and not
            // applied.
            if (mainController()) mainController()->appController().applyLanguage();
        };
    }
    if (!actions_.configureVideoUploader) actions_.configureVideoUploader = presentUploaderSettings;
    // What the desktop does not open is told over the tab's window.
    if (!actions_.showFolder) {
        actions_.showFolder = [this](const std::string& folder) {
            const QUrl address = QUrl::fromLocalFile(QString::fromStdString(folder));
            openOnDesktop(DesktopItem::logFolder, address.toString(QUrl::FullyEncoded).toStdString(),
                          unopenedAlertOver(view()), folder);
        };
    }
    if (!actions_.changePassword) {
        actions_.changePassword = [this] {
            // The user name arrives through a callback. With no name, the reset is requested for
            // an empty address, and a password page that cannot be opened is reported over the
            // tab.
            settings_.username([tell = unopenedAlertOver(view())](std::optional<std::string> name) {
                NoxaResetPasswordHelper::resetPasswordForEmail(name.value_or(std::string()),
                                                               tellingUnopened(DesktopItem::passwordPage, {}, tell));
            });
        };
    }
}

void NoxaSettingsViewController::presentUploaderSettings(QWidget* parent) {
    // Each call starts from a new config object, and the callback given here saves the edited
    // config. The window deletes itself on close and is modal only to its parent window.
    auto* window = new NoxaVideoUploaderSettingsViewController(
        std::make_shared<NoxaVideoUploaderConfig>(), [](NoxaVideoUploaderConfig& config) { config.save(); },
        toolCredentialTester(), parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::WindowModal);
    window->show();
}

std::unique_ptr<QWidget> NoxaSettingsViewController::loadView() {
    auto view = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(view.get());
    column->setContentsMargins(24, 16, 24, 16);

    // Makes a check box with localized text, ticked from the stored bool.
    const auto checkBox = [](const char* key, bool on) {
        auto* box = new NoxaCheckBox(textFor(key));
        box->setCheckValue(stateOf(on));
        return box;
    };

    column->addWidget(heading("SETTINGS_NOTIFICATIONS_TITLE"));
    trayNotificationsCheckBox = checkBox("SETTINGS_TRAY_NOTIFICATIONS", settings_.trayNotificationOnRequest());
    playSoundCheckBox = checkBox("SETTINGS_PLAY_SOUND", settings_.soundOnRequest());
    column->addWidget(trayNotificationsCheckBox);
    column->addWidget(playSoundCheckBox);

    column->addSpacing(12);
    column->addWidget(heading("SETTINGS_VIDEO_TITLE"));
    auto* uploaderRow = new QHBoxLayout;
    videoUploaderCheckBox = checkBox("SETTINGS_VIDEO_UPLOADER", settings_.videoUploaderEnabled());
    configureVideoUploaderButton = new NoxaButton(textFor("SETTINGS_CONFIGURE_UPLOADER"));
    configureVideoUploaderButton->setIsSecondary(true);
    uploaderRow->addWidget(videoUploaderCheckBox);
    uploaderRow->addWidget(configureVideoUploaderButton);
    uploaderRow->addStretch(1);
    column->addLayout(uploaderRow);

    column->addSpacing(12);
    column->addWidget(heading("SETTINGS_STARTUP_TITLE"));
    startOnLoginCheckBox = checkBox("SETTINGS_START_ON_LOGIN", settings_.startOnLogin());
    startMinimizedCheckBox = checkBox("SETTINGS_START_MINIMIZED", settings_.startMinimized());
    signMeAutomaticallyCheckBox = checkBox("SETTINGS_SIGN_IN_AUTOMATICALLY", settings_.signInAutomatically());
    column->addWidget(startOnLoginCheckBox);
    column->addWidget(startMinimizedCheckBox);
    column->addWidget(signMeAutomaticallyCheckBox);
    column->addWidget(new NoxaLabel(textFor("SETTINGS_LOAD_SCREEN_TITLE")));
    startScreenPopUp = new NoxaPopUpButton;
    for (const auto& entry : SettingsTabRules::startScreenEntries()) {
        startScreenPopUp->addItemWithTitle(textFor(entry.titleKey), entry.tag);
    }
    // startScreenIndex combines two settings into one entry. When nothing matches, -1 leaves the
    // pop-up with no item selected.
    const auto startIndex =
        SettingsTabRules::startScreenIndex(settings_.openLastSelectedTab(), settings_.defaultTab());
    startScreenPopUp->setSelectedItemIndex(startIndex ? static_cast<int64_t>(*startIndex) : -1);
    startScreenPopUp->setMaximumWidth(320);
    column->addWidget(startScreenPopUp);

    column->addSpacing(12);
    column->addWidget(heading("SETTINGS_ADVANCED_TITLE"));
    auto* grid = new QGridLayout;
    languagePopUp = new NoxaPopUpButton;
    const auto& codes = NoxaLanguage::getAvailableLocalizationsArray();
    const auto& names = NoxaLanguage::getAvailableLocalizations();
    // Items follow the order of the codes array, with each display name looked up by code. at
    // throws std::out_of_range if a code has no name.
    for (const auto& code : codes) languagePopUp->addItemWithTitle(QString::fromStdString(names.at(code)), code);
    const auto preferred = NoxaLanguage::getPreferredLanguages();
    // The stored language takes precedence; otherwise the first preferred language is used, or an
    // empty string when there is none.
    const std::string language =
        settings_.language().value_or(preferred.empty() ? std::string() : preferred.front());
    languagePopUp->setSelectedItemIndex(static_cast<int64_t>(SettingsTabRules::languageIndex(codes, language)));
    viewerColorDepth = new NoxaPopUpButton;
    for (const auto& key : SettingsTabRules::colorDepthKeys()) viewerColorDepth->addItemWithTitle(textFor(key), key);
    viewerColorDepth->setSelectedItemIndex(
        static_cast<int64_t>(SettingsTabRules::colorDepthIndex(settings_.viewerColorDepth())));
    grid->addWidget(new NoxaLabel(textFor("SETTINGS_LANGUAGE")), 0, 0);
    grid->addWidget(languagePopUp, 0, 1);
    grid->addWidget(new NoxaLabel(textFor("SETTINGS_VIEWER_COLOR_DEPTH")), 1, 0);
    grid->addWidget(viewerColorDepth, 1, 1);
    grid->setColumnStretch(2, 1);
    languagePopUp->setMinimumWidth(220);
    viewerColorDepth->setMinimumWidth(220);
    column->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    changePasswordButton = new NoxaButton(textFor("SETTINGS_CHANGE_PASSWORD"));
    showLogsButton = new NoxaButton(textFor("SETTINGS_SHOW_LOGS"));
    changePasswordButton->setIsSecondary(true);
    showLogsButton->setIsSecondary(true);
    buttons->addWidget(changePasswordButton);
    buttons->addWidget(showLogsButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);

    // Each click calls the bound member function. The button is the connection's context, so the
    // connection ends with the button.
    const auto onClick = [this](QAbstractButton* button, void (NoxaSettingsViewController::*action)()) {
        QObject::connect(button, &QAbstractButton::clicked, button, [this, action] { (this->*action)(); });
    };
    onClick(trayNotificationsCheckBox, &NoxaSettingsViewController::trayNotificationsAction);
    onClick(playSoundCheckBox, &NoxaSettingsViewController::playSoundAction);
    onClick(videoUploaderCheckBox, &NoxaSettingsViewController::videoUploaderEnbledAction);
    onClick(configureVideoUploaderButton, &NoxaSettingsViewController::configureVideoUploaderAction);
    onClick(startOnLoginCheckBox, &NoxaSettingsViewController::startOnLoginAction);
    onClick(startMinimizedCheckBox, &NoxaSettingsViewController::startMinimizedAction);
    onClick(signMeAutomaticallyCheckBox, &NoxaSettingsViewController::signMeAutomaticallyAction);
    onClick(changePasswordButton, &NoxaSettingsViewController::changePasswordAction);
    onClick(showLogsButton, &NoxaSettingsViewController::showLogsAction);
    // Pop-ups report changes through their own action callback, not through a Qt signal.
    startScreenPopUp->setAction([this](NoxaPopUpButton&) { startScreenPopUpAction(); });
    languagePopUp->setAction([this](NoxaPopUpButton&) { languagePopUpAction(); });
    viewerColorDepth->setAction([this](NoxaPopUpButton&) { viewerColorDepthAction(); });
    return view;
}

void NoxaSettingsViewController::trayNotificationsAction() {
    settings_.setTrayNotificationOnRequest(isOn(trayNotificationsCheckBox));
}
void NoxaSettingsViewController::playSoundAction() { settings_.setSoundOnRequest(isOn(playSoundCheckBox)); }
void NoxaSettingsViewController::videoUploaderEnbledAction() {
    settings_.setVideoUploaderEnabled(isOn(videoUploaderCheckBox));
}
void NoxaSettingsViewController::startMinimizedAction() { settings_.setStartMinimized(isOn(startMinimizedCheckBox)); }
void NoxaSettingsViewController::signMeAutomaticallyAction() {
    settings_.setSignInAutomatically(isOn(signMeAutomaticallyCheckBox));
}

void NoxaSettingsViewController::startOnLoginAction() {
    settings_.setStartOnLogin(isOn(startOnLoginCheckBox));
    // A refused change shows the real state.
    startOnLoginCheckBox->setCheckValue(stateOf(settings_.startOnLogin()));
}

void NoxaSettingsViewController::startScreenPopUpAction() {
    const auto data = startScreenPopUp->itemData(startScreenPopUp->selectedItemIndex());
    // A selection without int64 data, such as no selection at all, is ignored. storeStartScreen
    // turns the entry's tag back into stored settings.
    if (!data || !std::holds_alternative<int64_t>(*data)) return;
    SettingsTabRules::storeStartScreen(settings_, std::get<int64_t>(*data));
}

void NoxaSettingsViewController::languagePopUpAction() {
    const auto data = languagePopUp->itemData(languagePopUp->selectedItemIndex());
    if (!data || !std::holds_alternative<std::string>(*data)) return;
    // The language is stored before applyLanguage runs, so whatever applies it reads the new
    // value.
    settings_.setLanguage(std::get<std::string>(*data));
    if (actions_.applyLanguage) actions_.applyLanguage();
}

void NoxaSettingsViewController::viewerColorDepthAction() {
    const auto data = viewerColorDepth->itemData(viewerColorDepth->selectedItemIndex());
    // Only string item data is accepted. That data is the colour-depth key added when the view was
    // built.
    if (!data || !std::holds_alternative<std::string>(*data)) return;
    settings_.setViewerColorDepth(std::get<std::string>(*data));
}

void NoxaSettingsViewController::configureVideoUploaderAction() {
    // The tab's view is passed as the parent that the uploader window is modal to.
    if (actions_.configureVideoUploader) actions_.configureVideoUploader(view());
}

void NoxaSettingsViewController::showLogsAction() {
    // The log path's string form is what the default showFolder turns into a file URL.
    if (actions_.showFolder) actions_.showFolder(ConfigIniManager::fullLogsPath().string());
}

void NoxaSettingsViewController::changePasswordAction() {
    if (actions_.changePassword) actions_.changePassword();
}

}  // namespace console
