/*
 * Builds the session interactions popover and keeps it in step with the session. loadView lays the
 * entries out in one column, and onViewDidLoad titles them and hangs the copy-and-paste,
 * share-screen and inactivity sub-menus on their entries. Each showPopup then refreshes the
 * enabled and selected marks from InteractionMenuRules::showState. Every action goes through the
 * weakly held ViewerController to its Viewer hub or its MainMenuHost, and is skipped once that
 * controller has expired. The inactivity delegate exists from construction, but the inactivity
 * menu itself is only created at view load, so inactivityMenu_ is null before then.
 */
#include "viewer/app/sessionwindow/InteractionMenuController.h"

#include <QMenu>
#include <QString>

#include "noxautils/log/Log.h"
#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/app/sessionwindow/InteractionMenuRules.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/app/hub/Viewer.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/clipboardui/CopyPasteController.h"

namespace viewer {

namespace {

// Every entry is a fixed 200 by 24 row, and the popover's height is the row count times 24. For
// example, the applet layout's 10 rows give 240, and the 8 rows without share-screen entries give
// 192.
constexpr int kInteractionEntryWidth = 200;
constexpr int kInteractionEntryHeight = 24;
// The maximum-x edge: the menu opens beside its button.
constexpr int32_t kInteractionPreferredEdge = 2;
// The top bar's codes for the same screenshot and shared-clipboard menu.
constexpr int64_t kScreenshotCode = 305;
constexpr int64_t kSharedClipboardCode = 308;

}  // namespace

// Forwards the inactivity menu's choices to the Viewer hub. The hub is looked up again through the
// weak controller on every call, so a choice made after the controller or its hub is gone is
// dropped.
class InteractionMenuController::InactivityChoices final : public InactivityTimeoutDelegate {
public:
    explicit InactivityChoices(std::weak_ptr<ViewerController> controller) : controller_(std::move(controller)) {}

    void onDidTimeoutSelected(uint32_t minutes) override {
        if (const auto hub = this->hub()) hub->handleSessionInactivityTimeoutChange(minutes);
    }
    void onDidSaveAsDefaultSelected() override {
        if (const auto hub = this->hub()) hub->saveInactivityTimeoutAsDefault();
    }

private:
    // Null when the controller has expired or returns no viewer.
    std::shared_ptr<Viewer> hub() const {
        const auto controller = controller_.lock();
        return controller ? controller->viewer() : nullptr;
    }

    const std::weak_ptr<ViewerController> controller_;
};

// viewerController_ is declared before nibName_, so it is already set when the lambda runs. An
// expired controller counts as a non-applet session and gets the layout without share-screen
// entries; the layout is fixed for the menu's lifetime.
InteractionMenuController::InteractionMenuController(std::weak_ptr<ViewerController> viewerController,
                                                     LanguageLookup lookup, VuPopoverV2* shareScreenViewOnlyPopover,
                                                     VuPopoverV2* shareScreenControlPopover, QWidget* parent)
    : VuPopoverV2(parent),
      viewerController_(std::move(viewerController)),
      lookup_(std::move(lookup)),
      nibName_([this] {
          const auto controller = viewerController_.lock();
          return InteractionMenuRules::nibName(controller && controller->isApplet());
      }()),
      shareScreenViewOnlyPopover_(shareScreenViewOnlyPopover),
      shareScreenControlPopover_(shareScreenControlPopover) {
    SetPreferredEdge(kInteractionPreferredEdge);
    aCopyPasteMenuController_ = std::make_unique<CopyPasteController>(this, lookup_);
    // Made here, before any view exists, so onViewDidLoad can hand its raw pointer to the
    // inactivity menu.
    inactivityChoices_ = std::make_unique<InactivityChoices>(viewerController_);
}

InteractionMenuController::~InteractionMenuController() {
    // The copy-and-paste menu must not call back a half-destroyed delegate.
    if (aCopyPasteMenuController_) aCopyPasteMenuController_->setDelegate(nullptr);
    // The inactivity menu holds a raw pointer to inactivityChoices_; clearing it keeps teardown
    // from reaching that delegate through the menu.
    if (inactivityMenu_) inactivityMenu_->setDelegate(nullptr);
}

// The entry lambda captures `row` by reference, so it places each button on the next row and
// leaves the final row count for sizing the container and popover. The order of the entry calls is
// the top-to-bottom order on screen. Entries built with `none` do nothing on their own click;
// attachSubmenu connects their sub-menus later.
void InteractionMenuController::loadView() {
    auto* container = new VuPopoverView(this);
    int row = 0;
    const auto entry = [&](auto click) {
        auto* button = new VuMenuButton(container);
        button->setGeometry(0, row * kInteractionEntryHeight, kInteractionEntryWidth, kInteractionEntryHeight);
        ++row;
        // The click handler is passed the button, so recordVideoClick can retitle the entry that
        // was clicked.
        QObject::connect(button, &QPushButton::clicked, this, [this, button, click] { click(button); });
        return button;
    };
    const auto none = [](VuMenuButton*) {};
    videoRecordingBtn = entry([this](VuMenuButton* sender) { recordVideoClick(sender); });
    // Both names point at the same record button.
    VideoRecordingBtn = videoRecordingBtn;
    enableKeyboardMappingBtn = entry([this](VuMenuButton*) { enableKeyboardMappingClick(); });
    takeScreenshotBtn = entry([this](VuMenuButton*) { mainMenuAction(kScreenshotCode); });
    copyPasteBtn = entry(none);
    shareClipboardBtn = entry([this](VuMenuButton*) { sharedClipboardClick(); });
    // The share-screen entries exist only in the applet layout. Otherwise their pointers stay
    // null, and translateMenu and attachSubmenu both check for that.
    if (InteractionMenuRules::hasShareScreenEntries(nibName_)) {
        shareScreenBtn = entry(none);
        shareScreenControlBtn = entry(none);
    }
    enableRemotePrintingBtn = entry([this](VuMenuButton*) { enableRemotePrintingClick(); });
    localDefaultPrinterBtn = entry([this](VuMenuButton*) { localDefaultPrinterClick(); });
    sessionInactivityTimeoutBtn = entry(none);
    container->setGeometry(0, 0, kInteractionEntryWidth, row * kInteractionEntryHeight);
    resize(kInteractionEntryWidth, row * kInteractionEntryHeight);
}

// Runs after loadView, so every button exists. The titles are set before checkIfNeedsToBeResized,
// and the copy-and-paste view is loaded before it is attached. The inactivity entry is enabled
// only when session data exists and allows changing the timeout. Its menu starts from the
// session's timeout in seconds, or 0 without session data, and uses the current top-level window
// until showPopup supplies the showing view's window.
void InteractionMenuController::onViewDidLoad() {
    VuPopoverV2::onViewDidLoad();
    translateMenu();
    checkIfNeedsToBeResized();
    aCopyPasteMenuController_->loadViewIfNeeded();
    attachSubmenu(copyPasteBtn, aCopyPasteMenuController_.get());
    attachSubmenu(shareScreenBtn, shareScreenViewOnlyPopover_);
    attachSubmenu(shareScreenControlBtn, shareScreenControlPopover_);
    const auto controller = viewerController_.lock();
    const auto session = controller ? controller->sessionData() : nullptr;
    sessionInactivityTimeoutBtn->setEnabled(session && session->inactivity()->sessionInactivityTimeoutChangeEnabled);
    inactivityMenu_ = std::make_unique<InactivityTimeoutController>(
        window(), inactivityChoices_.get(), session ? session->inactivity()->sessionInactivityTimeout : 0, lookup_);
    inactivityMenu_->loadViewIfNeeded();
    attachSubmenu(sessionInactivityTimeoutBtn, inactivityMenu_.get());
}

// Each key is passed through lookup_ when one is set; otherwise the raw key is shown as the title.
// The record key comes from canRecord: true gives "stop_recording", while false or an expired
// controller gives "start_recording".
void InteractionMenuController::translateMenu() {
    const auto text = [this](const std::string& key) {
        return QString::fromStdString(lookup_ ? lookup_(key) : key);
    };
    const auto controller = viewerController_.lock();
    videoRecordingBtn->translate(text(InteractionMenuRules::recordTitleKey(controller && controller->canRecord())));
    enableKeyboardMappingBtn->translate(text("enable_keyboard_mapping"));
    takeScreenshotBtn->translate(text("take_screenshot"));
    copyPasteBtn->translate(text("copy_paste"));
    shareClipboardBtn->translate(text("shared_clipboard"));
    if (shareScreenBtn) shareScreenBtn->translate(text("share_screen_view_only"));
    if (shareScreenControlBtn) shareScreenControlBtn->translate(text("share_screen_control"));
    enableRemotePrintingBtn->translate(text("enable_remote_printing"));
    localDefaultPrinterBtn->translate(text("menu-main.menu-more.title.local-default-printer"));
    sessionInactivityTimeoutBtn->translate(text("session_timeout_menu"));
}

// Does nothing when either side is null, for example the share-screen entries in the layout
// without them, or a window popover that the QPointer already reports as deleted. The submenu is
// reparented under this popover, registered on the button, and opened at the button on each click.
// The guard turns a click after the submenu's deletion into a no-op.
void InteractionMenuController::attachSubmenu(VuMenuButton* button, VuPopoverV2* submenu) {
    if (button == nullptr || submenu == nullptr) return;
    submenu->setParent(static_cast<VuPopoverV2*>(this));
    button->setSubmenuV2(submenu, this);
    QPointer<VuPopoverV2> guarded(submenu);
    QObject::connect(button, &QPushButton::clicked, this, [guarded, button] {
        if (guarded) guarded->showPopup(button);
    });
}

// The popover is shown first and then refreshed. With an expired controller, every entry keeps the
// marks of its last showing. The inputs come from the caller (keyboard mapping support), the hub
// (stored Unicode setting and clipboard status) and the agent (remote printing). Optional results
// left empty by showState leave their entry untouched.
void InteractionMenuController::showPopup(QWidget* view, bool enableKeyboardMapping) {
    VuPopoverV2::showPopup(view);
    const auto controller = viewerController_.lock();
    if (!controller) return;
    const auto hub = controller->viewer();
    const auto session = controller->sessionData();
    InteractionMenuRules::ShowInputs in;
    in.keyboardMappingSupported = enableKeyboardMapping;
    if (hub) {
        in.unicodeKeyTranslationSetting = hub->getSettingsWithKey(ConfigFileModel::kEnableUnicodeKeyTranslation);
        if (const auto clipboard = hub->clipboardManager()) in.clipboardStatus = clipboard->clipboardStatus();
    }
    in.supportsRemotePrinting = session && session->agent()->SupportsRemotePrinting;
    // The main menu may have changed the timeout since the last showing.
    if (inactivityMenu_) {
        // The confirmation sheet for saving the default goes on the window of the view the menu is
        // shown at.
        if (view != nullptr) inactivityMenu_->setMainWindow(view->window());
        if (session) inactivityMenu_->setCurrentTimeout(session->inactivity()->sessionInactivityTimeout);
    }
    const auto state = InteractionMenuRules::showState(in);

    enableKeyboardMappingBtn->setEnabled(state.keyboardMappingEnabled);
    if (state.keyboardMappingSelected) {
        if (*state.keyboardMappingSelected) {
            enableKeyboardMappingBtn->setSelectedStateOn();
        } else {
            enableKeyboardMappingBtn->setSelectedStateOff();
        }
    }
    // showState sets this on every showing with keyboard mapping support, so each such showing
    // rebuilds the remote keyboard through MainMenuHost::initKeyboard.
    if (state.reinitKeyboardWithUnicode) {
        if (const auto host = controller->mainMenuHost()) host->initKeyboard(*state.reinitKeyboardWithUnicode);
    }
    if (state.copyPasteEnabled) copyPasteBtn->setEnabled(*state.copyPasteEnabled);
    enableRemotePrintingBtn->setEnabled(state.remotePrintingEnabled);
}

// canRecord is read before acting: true stops the recording, false attempts a start. The title
// then follows recordTitleAfterClick: after a stop it becomes "start_recording", after a
// successful start "stop_recording", and a failed start leaves it unchanged. Only a sender that is
// a VuMenuButton is retitled, and the menus close even when the controller has expired.
void InteractionMenuController::recordVideoClick(QWidget* sender) {
    if (const auto controller = viewerController_.lock()) {
        const bool wasRecording = controller->canRecord();
        bool started = false;
        if (wasRecording) {
            controller->stopRecording();
        } else {
            started = controller->startRecording();
        }
        const auto title = InteractionMenuRules::recordTitleAfterClick(wasRecording, started);
        if (auto* button = dynamic_cast<VuMenuButton*>(sender); button && title) {
            button->translate(QString::fromStdString(lookup_ ? lookup_(*title) : *title));
        }
    }
    CloseAll();
}

void InteractionMenuController::enableKeyboardMappingClick() {
    if (const auto controller = viewerController_.lock()) {
        if (const auto host = controller->mainMenuHost()) host->HandleEnableKeyboardMapping();
    }
    CloseAll();
}

void InteractionMenuController::enableRemotePrintingClick() {
    // The new state is the opposite of the entry's own mark, not a value read from the agent. The
    // mark still flips when there is no hub to tell.
    const bool on = !enableRemotePrintingBtn->selected();
    if (on) {
        enableRemotePrintingBtn->setSelectedStateOn();
    } else {
        enableRemotePrintingBtn->setSelectedStateOff();
    }
    const auto controller = viewerController_.lock();
    if (const auto hub = controller ? controller->viewer() : nullptr) hub->HandleRemotePrintingStatusChanged(on);
    CloseAll();
}

// The printer menu comes from the window's features, anchored at the entry. With no controller, or
// no menu, the click only logs and closes the menus.
void InteractionMenuController::localDefaultPrinterClick() {
    const auto controller = viewerController_.lock();
    QMenu* menu =
        controller ? controller->windowFeatures().popoverSubmenu(kLocalDefaultPrinterEntry, localDefaultPrinterBtn)
                   : nullptr;
    if (menu == nullptr) {
        notAvailableYet(kLocalDefaultPrinterEntry);
        return;
    }
    // A choice closes this menu and the ones it hangs from.
    QObject::connect(menu, &QMenu::triggered, this, &VuPopoverV2::CloseAll, Qt::UniqueConnection);
    // The menu opens at the entry's top-right corner, mapped to global coordinates, so it sits
    // beside the entry.
    menu->popup(localDefaultPrinterBtn->mapToGlobal(QPoint(localDefaultPrinterBtn->width(), 0)));
}

void InteractionMenuController::sharedClipboardClick() {
    // openMenuOfCode is set by the window. When it is unset, or returns no menu, the click logs
    // and closes the chain.
    QMenu* menu = openMenuOfCode ? openMenuOfCode(kSharedClipboardCode, shareClipboardBtn) : nullptr;
    if (menu == nullptr) {
        notAvailableYet("shared clipboard");
        return;
    }
    // The mode is set by the top bar's handlers; then this menu goes too.
    QObject::connect(menu, &QMenu::triggered, this, [this] { CloseAll(); });
}

// The copy-and-paste sub-menu's choices go to MainMenuHost, which runs the clipboard action and
// then selects the remote desktop tab.
void InteractionMenuController::onGetRemoteClipboardSelected() {
    const auto controller = viewerController_.lock();
    if (const auto host = controller ? controller->mainMenuHost() : nullptr) host->onGetRemoteClipboardSelected();
}

void InteractionMenuController::onSendRemoteClipboardSelected() {
    const auto controller = viewerController_.lock();
    if (const auto host = controller ? controller->mainMenuHost() : nullptr) host->onSendRemoteClipboardSelected();
}

void InteractionMenuController::onInsertedCopiedPasswordSelected() {
    const auto controller = viewerController_.lock();
    if (const auto host = controller ? controller->mainMenuHost() : nullptr) host->onInsertedCopiedPasswordSelected();
}

// The code is dispatched exactly as a main-menu choice would be, through
// MainMenuHost::mainMenuViewControllerDidSelectAction. The menus close even when no host is
// reachable.
void InteractionMenuController::mainMenuAction(int64_t code) {
    const auto controller = viewerController_.lock();
    if (const auto host = controller ? controller->mainMenuHost() : nullptr) {
        host->mainMenuViewControllerDidSelectAction(code);
    }
    CloseAll();
}

// Logs the entry's name at info level, then closes every menu in the chain.
void InteractionMenuController::notAvailableYet(const char* entry) {
    noxa::log::info("InteractionMenuController - {} is not available yet", entry);
    CloseAll();
}

}  // namespace viewer
