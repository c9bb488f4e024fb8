#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

#include "viewer/widgets/VuMenuButton.h"
#include "viewer/widgets/VuPopoverV2.h"

namespace viewer {

class ViewerController;

// The computer menu of the bottom bar: emergency restart, restart or shut
// down, administrator rights and "add to my computers". The layout follows
// the launch flavour (`WindowBarsRules::computerMenuDescription`); each
// opening enables the entries by the session's permissions, the remote
// user's rights and whether the computer may still be added.
//
// The session window owns the menu; the menu reaches the window's
// controller through a weak link and does nothing once it is gone. It
// tells the controller when it is shown and closed, so that the full-screen
// top bar stays put meanwhile.
//
// Threads: main thread only.
class ComputerMenuController final : public VuPopoverV2 {
public:
    static constexpr int kEntryWidth = 200;
    static constexpr int kEntryHeight = 22;

    ComputerMenuController(std::weak_ptr<ViewerController> viewerController, int64_t flavour,
                           QWidget* parent = nullptr);
    ~ComputerMenuController() override;

    const std::string& description() const { return description_; }
    bool FAddToMyPCsEnabled() const { return FAddToMyPCsEnabled_; }
    // Takes effect at the next opening.
    void setFAddToMyPCsEnabled(bool enabled) { FAddToMyPCsEnabled_ = enabled; }

    void showPopup(QWidget* sender) override;
    void translateMenu();
    void requestAdminPrivilegesClick();
    void addToMyPcsClick();

    VuMenuButton* restartAndShutdownBtn() const { return restartAndShutdownBtn_; }
    VuMenuButton* emergencyRebootBtn() const { return emergencyRebootBtn_; }
    // None in the layouts without them.
    VuMenuButton* requestAdminPrivilegesBtn() const { return requestAdminPrivilegesBtn_; }
    VuMenuButton* addToMyPCsBtn() const { return addToMyPCsBtn_; }

protected:
    void loadView() override;
    void onViewDidLoad() override;

private:
    class VisibilityFilter;
    // Passes a main-menu action code to the session window.
    void performAction(int64_t code);
    void setShown(bool shown);

    const std::weak_ptr<ViewerController> viewerController_;
    const std::string description_;
    bool FAddToMyPCsEnabled_ = false;
    QPointer<VuMenuButton> restartAndShutdownBtn_;
    QPointer<VuMenuButton> emergencyRebootBtn_;
    QPointer<VuMenuButton> requestAdminPrivilegesBtn_;
    QPointer<VuMenuButton> addToMyPCsBtn_;
    VisibilityFilter* visibilityFilter_ = nullptr;
    bool shown_ = false;
};

}  // namespace viewer
