#pragma once

#include <QPointer>

#include <functional>

#include <memory>
#include <string>

#include "viewer/app/sessionwindow/InactivityTimeoutController.h"
#include "viewer/clipboard/CopyPasteDelegate.h"
#include "viewer/sessionmenu/VuPopoverRules.h"
#include "viewer/widgets/VuMenuButton.h"
#include "viewer/widgets/VuPopoverV2.h"

class QMenu;

namespace viewer {

class CopyPasteController;
class ViewerController;

// The session interactions menu under the bottom bar's interactions button:
// recording, keyboard mapping, screenshot, copy and paste, the shared
// clipboard, sharing the technician's screen (applet sessions only),
// remote printing, the local default printer and the inactivity timeout.
// Its titles and sub-menus are set once when it loads; each showing
// refreshes what the session's agent and settings enable.
//
// It holds the session window controller weakly (the controller owns the
// window, which owns this menu) and does nothing once it is gone.
//
// Threads: main thread only.
class InteractionMenuController final : public VuPopoverV2, public CopyPasteDelegate {
public:
    // The two share-screen menus are the window's; they are not owned and
    // only attached when the layout holds share-screen entries.
    InteractionMenuController(std::weak_ptr<ViewerController> viewerController, LanguageLookup lookup,
                              VuPopoverV2* shareScreenViewOnlyPopover, VuPopoverV2* shareScreenControlPopover,
                              QWidget* parent = nullptr);
    ~InteractionMenuController() override;

    const std::string& nibName() const { return nibName_; }

    using VuPopoverV2::showPopup;
    // Shows at `view`, then refreshes the entries for the agent's keyboard
    // mapping support.
    void showPopup(QWidget* view, bool enableKeyboardMapping);

    void recordVideoClick(QWidget* sender);
    void enableKeyboardMappingClick();
    void enableRemotePrintingClick();
    // The shared clipboard's modes, the same choices as the top bar's
    // shared-clipboard menu, under the entry; a choice closes this menu.
    void sharedClipboardClick();
    // The features' printer menu beside the entry.
    void localDefaultPrinterClick();

    // Opens the top bar's drop-down of a submenu code under `anchor`; the
    // window sets it. None while the top bar cannot.
    std::function<QMenu*(int64_t code, QWidget* anchor)> openMenuOfCode;

    // CopyPasteDelegate
    void onGetRemoteClipboardSelected() override;
    void onSendRemoteClipboardSelected() override;
    void onInsertedCopiedPasswordSelected() override;

    CopyPasteController* aCopyPasteMenuController() const { return aCopyPasteMenuController_.get(); }
    // The inactivity timeout's menu, whose choices go to the session hub.
    InactivityTimeoutController* inactivityMenu() const { return inactivityMenu_.get(); }

    // The entries; the share-screen ones stay empty in the layout without
    // them. `VideoRecordingBtn` is the record entry as the window's
    // recording permission enables it.
    VuMenuButton* videoRecordingBtn = nullptr;
    VuMenuButton* enableKeyboardMappingBtn = nullptr;
    VuMenuButton* shareScreenBtn = nullptr;
    VuMenuButton* shareScreenControlBtn = nullptr;
    VuMenuButton* takeScreenshotBtn = nullptr;
    VuMenuButton* copyPasteBtn = nullptr;
    VuMenuButton* shareClipboardBtn = nullptr;
    VuMenuButton* enableRemotePrintingBtn = nullptr;
    VuMenuButton* localDefaultPrinterBtn = nullptr;
    VuMenuButton* sessionInactivityTimeoutBtn = nullptr;
    VuMenuButton* VideoRecordingBtn = nullptr;

protected:
    void loadView() override;
    void onViewDidLoad() override;

private:
    void translateMenu();
    // Attaches `submenu` to `button` and opens it there on a click.
    void attachSubmenu(VuMenuButton* button, VuPopoverV2* submenu);
    // A main-menu code carried out by the window, then every menu closes.
    void mainMenuAction(int64_t code);
    // What this window does not offer yet only logs.
    void notAvailableYet(const char* entry);

    const std::weak_ptr<ViewerController> viewerController_;
    const LanguageLookup lookup_;
    const std::string nibName_;
    std::unique_ptr<CopyPasteController> aCopyPasteMenuController_;
    // Hands the inactivity menu's choices to the session hub.
    class InactivityChoices;
    std::unique_ptr<InactivityChoices> inactivityChoices_;
    std::unique_ptr<InactivityTimeoutController> inactivityMenu_;
    QPointer<VuPopoverV2> shareScreenViewOnlyPopover_;
    QPointer<VuPopoverV2> shareScreenControlPopover_;
};

}  // namespace viewer
