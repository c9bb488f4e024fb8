/*
 * Supplies the Qt side of the application delegate: message-box alerts, ending the event loop or
 * the process, link launchers, and the building of session windows. `makeViewerController` makes
 * the controller with its platform services, hands it a `ViewerWindow` to own, and then adds the
 * window's features one after another. The features reach the controller through weak pointers and
 * the window through `QPointer`, so they never keep either alive. Each lambda finds out again on
 * every call whether its target still exists and yields null, empty or nothing once it is gone.
 * Most text goes through `VuLanguage::get`.
 */
#include "viewer/app/launch/QtAppPlatform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <cstdlib>

#include <spdlog/spdlog.h>

#include "noxautils/config/Configuration.h"
#include "noxautils/uiqt/AlertIcons.h"
#include "platform/MainQueue.h"
#include "viewer/adminui/CommandLineFeature.h"
#include "viewer/adminui/PrivilegesElevationController.h"
#include "viewer/adminui/RegistryTabFeature.h"
#include "viewer/adminui/RemotePrintingFeature.h"
#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/app/dialogs/TxtExportSaveDialog.h"
#include "viewer/app/dialogs/WarningSheet.h"
#include "viewer/app/launch/BriefSystemInfo.h"
#include "viewer/app/launch/SystemInfoTab.h"
#include "viewer/app/sessionwindow/ViewerWindow.h"
#include "viewer/chatui/ChatWindowFeature.h"
#include "viewer/chatui/ComServerDetailsPoster.h"
#include "viewer/clipboardfilesui/YelmFileTransferProgressWindow.h"
#include "viewer/clipboardui/QtLocalClipboard.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/filesui/FTPViewController.h"
#include "viewer/lockwellui/LockwellSignInFeature.h"
#include "viewer/remoteaudio/RemoteAudioSelectorRows.h"
#include "viewer/remoteaudio/RemoteAudioSession.h"
#include "viewer/remoteaudioui/RemoteAudioFeature.h"
#include "viewer/screenui/QtLocalScreens.h"
#include "viewer/session/ServerSessionData.h"
#include "viewer/sessionmenuui/YelmMainMenuButton.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"
#include "viewer/sysinfoui/BriefSystemInfoFeature.h"
#include "viewer/vaultui/VaultSheetFeature.h"
#include "viewer/videochatui/VideoChatSessionFeature.h"
#include "viewer/portforwarding/NoxaTunelSettingsManager.h"
#include "viewer/voipui/VoipCallFeature.h"

namespace viewer {

namespace {

// The features the session window composes: each adds its tabs, toolbar
// buttons, menu items or windows through `SessionWindowFeature`. A new
// feature of the session window is added here.
void addSessionWindowFeatures(const std::shared_ptr<ViewerController>& controller, ViewerWindow* shown) {
    // A lambda that locks `weak` yields null once the controller is destroyed. A strong capture
    // would instead keep alive the controller that owns the feature.
    const std::weak_ptr<ViewerController> weak = controller;
    // `QPointer` turns null when the window is destroyed, so each callback checks it before
    // touching the window.
    const QPointer<ViewerWindow> window = shown;
    // The first function gives the current video chat, or null when there is no controller or hub.
    // The second one shows the end-of-chat notice for the way the chat ended.
    controller->windowFeatures().add(std::make_shared<VideoChatSessionFeature>(
        [weak] {
            const auto held = weak.lock();
            const auto hub = held ? held->viewer() : nullptr;
            return hub ? hub->videoChat() : nullptr;
        },
        [window](VideoChatEnd end) {
            // The window may already be closed when a chat ends, and then no notice is shown.
            if (!window) return;
            showWarningSheet(window, VuLanguage::get(VideoChatSessionFeature::noticeKey(end)), "",
                             {VuLanguage::get("ok")}, nullptr);
        }));
    controller->windowFeatures().add(std::make_shared<VoipCallFeature>([weak] {
        const auto held = weak.lock();
        const auto hub = held ? held->viewer() : nullptr;
        return hub ? hub->voipSession() : nullptr;
    }));
    // The command line's tab reaches the session through the hub of the
    // moment, held weakly: the controller owns the features.
    const auto hub = [weak] {
        const auto held = weak.lock();
        return held ? held->viewer() : nullptr;
    };
    // Each service looks up the hub again on every call, so the tab follows whichever session the
    // controller holds at that moment.
    controller->windowFeatures().add(std::make_shared<CommandLineFeature>(CommandLineFeature::Services{
        .shellSession = [hub] {
            const auto session = hub();
            return session ? session->shellSession() : nullptr;
        },
        .themeSetting = {.read = [hub] {
                             const auto session = hub();
                             // With no session, the theme reads as an empty string, and the
                             // `write` below drops the value.
                             return session ? session->getSettingsWithKey(
                                                  std::string(CommandLineModel::kThemeSettingKey))
                                            : std::string();
                         },
                         .write = [hub](const std::string& value) {
                             if (const auto session = hub()) {
                                 session->saveSettingsWithKey(std::string(CommandLineModel::kThemeSettingKey), value);
                             }
                         }},
        .view = {.requestId = [weak] {
                     // The request id is empty once the controller is gone.
                     const auto held = weak.lock();
                     return held ? held->getRequestID() : std::string();
                 },
                 .makeSaveSheet = [](QWidget* window) -> std::unique_ptr<TxtExportSheet> {
                     return std::make_unique<TxtExportSaveDialog>(window);
                 }}}));
    controller->windowFeatures().add(
        std::make_shared<RegistryTabFeature>([](const std::string& key) { return VuLanguage::get(key); }));
    addSystemInfoTab(*controller);
    controller->windowFeatures().add(
        std::make_shared<PrivilegesElevationFeature>([](const std::string& key) { return VuLanguage::get(key); }));
}

// Printing what the remote computer sends, through the platform's printers,
// print dialog and default applications; the chosen default printer goes
// to `shown`'s file tab.
std::shared_ptr<SessionWindowFeature> makeRemotePrinting(ViewerWindow* shown) {
    // The printer name is forwarded only while the window and its file tab exist.
    const QPointer<ViewerWindow> window = shown;
    return std::make_shared<RemotePrintingFeature>(RemotePrintingFeature::Services{
        .printing = {.printers = std::make_shared<QtPrinterCatalog>(),
                     .printDialog = std::make_shared<QtPrintDialogRunner>(),
                     .openFile = [](const std::string& path) {
                         // The result of `openUrl` is the result of opening the file.
                         return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
                     },
                     .translate = [](const std::string& key) { return VuLanguage::get(key); },
                     // The reader the program installed at its start.
                     .openPdf = nullptr},
        .setDefaultPrinterName = [window](const std::string& name) {
            if (window && window->fileTransfer()) window->fileTransfer()->setDefaultPrinterName(name);
        }});
}

}  // namespace


// Remote audio's items, reaching the session through the hub of the moment.
static std::shared_ptr<SessionWindowFeature> makeRemoteAudioFeature(const std::shared_ptr<ViewerController>& controller,
                                                                    ViewerWindow* shown) {
    // Same weak-hub pattern as the command line: every service resolves the current session on
    // each call.
    const std::weak_ptr<ViewerController> weak = controller;
    const QPointer<ViewerWindow> window = shown;
    const auto hub = [weak] {
        const auto held = weak.lock();
        return held ? held->viewer() : nullptr;
    };
    return std::make_shared<RemoteAudioFeature>(RemoteAudioFeature::Services{
        .session = [hub] {
            const auto session = hub();
            return session ? session->remoteAudioSession() : nullptr;
        },
        .missingCaptureDriver = [hub] {
            const auto session = hub();
            const auto connection = session ? session->vuConnection() : nullptr;
            // False when there is no session or connection, so no missing-driver state is reported
            // without a live connection.
            return connection && connection->MissingAudioCaptureDriver();
        },
        .window = [window]() -> QWidget* { return window.data(); },
        .language = [](const std::string& key) { return VuLanguage::get(key); },
        .helpAddress = [hub] {
            const auto session = hub();
            // With no session or manager the type is `kUndecided`, and both flags passed below are
            // false. Only the configured product code is then given to
            // `remoteAudioHelpProductCode`.
            const int64_t flavour = session && session->communicationManager()
                                        ? session->communicationManager()->SessionType()
                                        : CommunicationManager::kUndecided;
            const auto& config = noxa::Configuration::shared();
            return remoteAudioDriverHelpAddress(
                config.get("viewer.help_site"),
                remoteAudioHelpProductCode(flavour == CommunicationManager::kDeviceManagement,
                                           flavour == CommunicationManager::kMonitoring,
                                           config.get("viewer.remote_support_product_code")));
        }});
}

// The result is copied into the shared setup that `makeViewerController` made earlier, once the
// controller and window exist.
static VoipCallWindowSetup voipCallWindowSetup(const std::shared_ptr<ViewerController>& controller, ViewerWindow* shown) {
    const std::weak_ptr<ViewerController> weak = controller;
    const QPointer<ViewerWindow> window = shown;
    return {.sessionWindow = [window]() -> QWidget* { return window.data(); },
            .customerName = [weak] {
                const auto held = weak.lock();
                return held ? held->GetChatPeerNickname() : std::string();
            },
            .requestID = [weak] {
                const auto held = weak.lock();
                return held ? held->getRequestID() : std::string();
            },
            .language = [](const std::string& key) { return VuLanguage::get(key); },
            // The popover titles its call button each time it opens.
            .setCallButtonTitle = nullptr,
            .audio = nullptr};
}

std::shared_ptr<SessionWindowFeature> QtAppPlatform::makeChatFeature(const std::shared_ptr<ViewerController>& controller,
                                                                    ViewerWindow* shown,
                                                                    std::weak_ptr<BriefSystemInfoFeature> briefPanel) {
    const std::weak_ptr<ViewerController> weak = controller;
    const QPointer<ViewerWindow> window = shown;
    ChatWindowHooks hooks{
        .changeTabStatus = [weak](int32_t feature, bool block) {
            const auto self = weak.lock();
            // A negative feature is refused before the cast, which would otherwise wrap it to a
            // huge unsigned value. For example, -1 yields false and `ChangeTabStatus` is never
            // called.
            return self && feature >= 0 && self->ChangeTabStatus(static_cast<uint64_t>(feature), block);
        },
        .appletClosed = [weak] {
            if (const auto self = weak.lock()) self->HandleAppletClosedByClient();
        },
        .downloadRequest = [window](const std::string& request) {
            // Download and print requests from the chat go to the window's file tab, and are
            // dropped if the window or the tab is gone.
            if (window && window->fileTransfer()) window->fileTransfer()->HandleRemoteDownloadFileRequest(request);
        },
        .printRequest = [window](const std::string& request) {
            if (window && window->fileTransfer()) window->fileTransfer()->HandlePrintRemoteFileRequest(request);
        },
        .animateChatButton = [window](bool animate) {
            if (!window || !window->mainMenu()) return;
            if (animate) {
                window->mainMenu()->startChatButtonAnimation();
            } else {
                window->mainMenu()->stopChatButtonAnimation();
            }
        },
        .setIsWin8 = nullptr,
        .addRemoteKeyboardLayout = [weak](const std::string& layout) {
            const auto self = weak.lock();
            const auto connection = self ? self->getVuConn() : nullptr;
            // The layout is added only while the controller, its connection and the connection's
            // session events all exist.
            if (const auto events = connection ? connection->sessionEvents() : nullptr) {
                events->AddRemoteKeyboardLayout(layout);
            }
        },
        .didUpdateQuickDashboardModel = [briefPanel](std::shared_ptr<const QuickDashboard> record) {
            // With the default empty `briefPanel`, `lock` always yields null and dashboards are
            // dropped.
            if (const auto panel = briefPanel.lock()) panel->didUpdateQuickDashboardModel(std::move(record));
        },
        .sessionWindow = [window]() -> QWidget* { return window.data(); },
        .language = [](const std::string& key) { return VuLanguage::get(key); }};
    ChatWindowFeature::Window session{
        .session = [weak] {
            const auto self = weak.lock();
            return self ? self->sessionData() : nullptr;
        },
        .comserverURL = [weak] {
            const auto self = weak.lock();
            const auto hub = self ? self->viewer() : nullptr;
            const auto manager = hub ? hub->communicationManager() : nullptr;
            return manager ? manager->comserverURL() : std::string();
        },
        .setChatPanel = [weak](std::shared_ptr<ChatPanel> panel) {
            // The panel is handed to the controller, which is how it later reaches the chat.
            if (const auto self = weak.lock()) self->setChatPanel(std::move(panel));
        }};
    // A new detail poster is made for each chat feature.
    auto feature = std::make_shared<ChatWindowFeature>(std::move(session), std::move(hooks),
                                                       std::make_shared<ComServerDetailsPoster>());
    // The main menu's chat button shows or closes the mini chat.
    YelmMainMenuButton* button =
        shown && shown->mainMenu() ? shown->mainMenu()->toolButton(YelmMainMenuViewController::kChatCode) : nullptr;
    // There is no button when the window, its main menu or the chat tool button is missing, and
    // then nothing is wired.
    if (button) {
        // The button holds the feature weakly, so clicks after the feature is released do nothing.
        button->addTarget([chat = std::weak_ptr<ChatWindowFeature>(feature)] {
            const auto held = chat.lock();
            if (const auto panel = held ? held->panel() : nullptr) panel->HandleMiniChatClick();
        });
    }
    return feature;
}

std::shared_ptr<VaultSheetFeature> QtAppPlatform::makeVaultFeature() {
    const AppDelegate* app = AppDelegate::sharedInstance();
    // Staging sign-in is used only when the delegate exists and asks for it.
    auto lockwell = makeLockwellSignIn(app != nullptr && app->getIsLockwellStagingSSO());
    // One sign-in object is shared by the three vault lambdas, so the picker opened by
    // `openLockwell` is the one `closeLockwellPicker` closes.
    return std::make_shared<VaultSheetFeature>(VaultSheetFeature::Services{
        .language = [](const std::string& key) { return VuLanguage::get(key); },
        .languageCode = [] { return VuLanguage::GetLanguage(); },
        .openLockwell = [lockwell](const LockwellRequest& request, QWidget* window) { lockwell->open(request, window); },
        .closeLockwellPicker = [lockwell] { lockwell->closePicker(); },
        .setLockwellAutoFill = [lockwell](bool enabled) { lockwell->setAutoFill(enabled); }});
}

void QtAppPlatform::showAlert(const std::string& buttonTitle, const std::string& message,
                              const std::string& informativeText, std::function<void(int64_t)> onEnd) {
    // The box has no parent and is freed by `WA_DeleteOnClose` once closed.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationName(), QString::fromStdString(message),
                                QMessageBox::NoButton);
    noxa::ui::setAlertIcon(*box, noxa::ui::alertIcon(noxa::ui::AlertStyle::warning));
    box->setInformativeText(QString::fromStdString(informativeText));
    QPushButton* button = box->addButton(QString::fromStdString(buttonTitle), QMessageBox::AcceptRole);
    box->setDefaultButton(button);
    box->setEscapeButton(button);
    // No session window exists yet: the alert stands on its own and blocks
    // the whole application until answered.
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Using `box` as the connection's context ends the connection along with the box.
    QObject::connect(box, &QMessageBox::finished, box, [box, button, onEnd = std::move(onEnd)] {
        // The alert's buttons are numbered from 1000 in the order added.
        const int64_t code = box->clickedButton() == button ? AppDelegate::kFirstButtonReturn : 0;
        if (onEnd) onEnd(code);
    });
    // `open` returns at once, and `onEnd` runs later from the `finished` signal.
    box->open();
}

// Ends the event loop without first asking every window to close, as
// `quit` would: the session window answers a close by asking the
// technician.
void QtAppPlatform::terminate() { QCoreApplication::exit(0); }

void QtAppPlatform::exitNow(int status) {
    // `_Exit` runs no destructors and no exit handlers, so the logger is flushed first or its
    // buffered lines would be lost.
    if (const auto logger = spdlog::default_logger()) logger->flush();
    std::_Exit(status);
}

std::shared_ptr<ViewerController> QtAppPlatform::makeViewerController(std::shared_ptr<CommunicationManager> manager) {
    // The vault is made first because it is the controller's credential stores. It gets its window
    // only after the window exists.
    auto vault = makeVaultFeature();
    // The voice call reaches its session window through the controller,
    // held weakly; it is made when the first call is asked for.
    auto voipWindow = std::make_shared<VoipCallWindowSetup>();
    auto controller = ViewerController::initWithCommunicationManager(
        std::move(manager),
        ViewerController::Services{
            .network = network_,
            .terminateApplication = [this] { platform::MainQueue::shared().async([this] { terminate(); }); },
            .viewerSettings = std::make_shared<ConfigFileModel>(),
            .localScreens = std::make_shared<QtLocalScreens>(),
            .localClipboard = std::make_shared<QtLocalClipboard>(),
            .clipboardCopyPresenter = std::make_shared<QtYelmFileTransferPresenter>(
                [] { return QApplication::activeWindow(); }),
            .credentialStores = vault,
            .makeVoipCall = [voipWindow](std::weak_ptr<PacketSender> connection) {
                return makeVoipCall(*voipWindow, std::move(connection));
            },
            .tunnelRules = &NoxaTunelSettingsManager::defaultObject()});
    // The controller takes ownership of the window through `setView`. `shown` is the plain pointer
    // the features keep, through `QPointer`.
    auto window = std::make_unique<ViewerWindow>(controller);
    ViewerWindow* const shown = window.get();
    controller->setView(std::move(window));
    *voipWindow = voipCallWindowSetup(controller, shown);
    addSessionWindowFeatures(controller, shown);
    // The brief panel is added before the chat, because the chat sends its quick dashboards to
    // that panel.
    const auto briefPanel = addBriefSystemInfo(*controller, shown);
    controller->windowFeatures().add(makeChatFeature(controller, shown, briefPanel));
    // The vault gets its window before it is added as a feature.
    vault->setSessionWindow(shown);
    controller->windowFeatures().add(vault);
    controller->windowFeatures().add(makeRemotePrinting(shown));
    controller->windowFeatures().add(makeRemoteAudioFeature(controller, shown));
    return controller;
}

std::shared_ptr<BundleAppLauncher> QtAppPlatform::makeLinkLauncher(const std::string& link, bool sessionRunning) {
    // Each link gets its own launcher, which runs on the shared network thread and posts to the
    // main queue.
    return BundleAppLauncher::initWithArgumentsStr(
        link, sessionRunning,
        BundleAppLauncher::Services{.network = network_, .mainQueue = platform::MainQueue::shared()});
}

// The path of the program now running, as a string.
std::string QtAppPlatform::bundlePath() { return BundleAppLauncher::runningProgram().string(); }

}  // namespace viewer
