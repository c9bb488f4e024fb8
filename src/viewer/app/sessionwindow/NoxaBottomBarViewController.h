#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/NoxaViewController.h"

namespace viewer {

class NoxaConnectionIndicatorView;
class NoxaConnectionInfoModel;

// The bar under the remote screen: the session and computer buttons, the
// statistics button with the connection indicator, and two groups of tool
// buttons, one for the remote-desktop tab (monitors, view, commands,
// interaction) and one for the command-line tab (end, type, execute).
// The bar gives the tool buttons no action: the session window wires the
// ones it handles and decides which are shown and enabled.
//
// Threads: main thread only.
class NoxaBottomBarViewController : public NoxaViewController {
public:
    // The narrowest a tool button gets.
    static constexpr int kMinimumToolButtonWidth = 100;
    // The bar's height, the top bar's.
    static constexpr int kBarHeight = 32;

    explicit NoxaBottomBarViewController(QWidget* parent = nullptr);

    // Shows a statistics snapshot of `model`: the current rates and round
    // trip as the statistics button's title, the round trip's bars on the
    // indicator.
    void displayModel(NoxaConnectionInfoModel& model);
    // The indicator's bars for a round trip in milliseconds.
    static int32_t connectionValueForValue(uint32_t pingMilliseconds);

    NoxaButton* btnSession() const { return btnSession_; }
    NoxaButton* btnComputer() const { return btnComputer_; }
    QWidget* controlButtonsContainer() const { return controlButtonsContainer_; }
    QWidget* statsView() const { return statsView_; }
    NoxaButton* buttonStats() const { return buttonStats_; }
    NoxaConnectionIndicatorView* pingView() const { return pingView_; }
    QWidget* remoteDesktopButtonsContainer() const { return remoteDesktopButtonsContainer_; }
    NoxaButton* remoteDesktopMonitorButton() const { return remoteDesktopButtons_[0]; }
    NoxaButton* remoteDesktopViewButton() const { return remoteDesktopButtons_[1]; }
    NoxaButton* remoteDesktopCommandsButton() const { return remoteDesktopButtons_[2]; }
    NoxaButton* remoteDesktopInteractionsButton() const { return remoteDesktopButtons_[3]; }
    QWidget* systemShellButtonsContainer() const { return systemShellButtonsContainer_; }
    NoxaButton* systemShellEndButton() const { return systemShellButtons_[0]; }
    NoxaButton* systemShellTypeButton() const { return systemShellButtons_[1]; }
    NoxaButton* systemShellRunButton() const { return systemShellButtons_[2]; }

protected:
    void loadView() override;
    void onViewDidLoad() override;
    void applyTheme() override;
    void applyLocalization() override;

private:
    void loadButtons();
    // Sizes the session and computer buttons to their titles and images.
    void fitLabelledButtons();
    NoxaButton* createAutolayoutButtonAtBar(QWidget* container);
    // Lays the buttons out from the container's leading edge, sharing its
    // width equally, each at least `kMinimumToolButtonWidth` wide.
    static void autoInstallConstraintsForBarButtons(QWidget* container, const std::vector<NoxaButton*>& buttons);

    NoxaButton* btnSession_ = nullptr;
    NoxaButton* btnComputer_ = nullptr;
    QWidget* controlButtonsContainer_ = nullptr;
    QWidget* statsView_ = nullptr;
    NoxaButton* buttonStats_ = nullptr;
    NoxaConnectionIndicatorView* pingView_ = nullptr;
    QWidget* remoteDesktopButtonsContainer_ = nullptr;
    std::array<NoxaButton*, 4> remoteDesktopButtons_{};
    QWidget* systemShellButtonsContainer_ = nullptr;
    std::array<NoxaButton*, 3> systemShellButtons_{};
    QWidget* verticalSeparator_ = nullptr;
};

}  // namespace viewer
