/*
 * Builds the bar under the remote screen in code and keeps it themed and translated. loadView lays
 * out, from left to right, the session and computer buttons, a 1 px separator, the statistics
 * button with the connection indicator, a stretch, and then the two tool-button containers.
 * onViewDidLoad fills those containers with flat buttons before calling the base. applyTheme and
 * applyLocalization both end in fitLabelledButtons, because the width of the session and computer
 * buttons depends on both font and title. displayModel is the one path for live data: it writes
 * the statistics title and the indicator's bars from a single model snapshot.
 */
#include "viewer/app/sessionwindow/NoxaBottomBarViewController.h"

#include <QFontMetrics>
#include <QHBoxLayout>

#include <algorithm>

#include "noxautils/uiqt/QtText.h"
#include "noxautils/uiqt/UiExtensions.h"
#include "viewer/app/hub/NoxaConnectionInfoModel.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/app/sessionwindow/WindowBarsRules.h"
#include "viewer/sessionmenu/YelmMainMenuRules.h"
#include "viewer/sessionmenuui/NoxaConnectionIndicatorView.h"
#include "viewer/sessionmenuui/YelmMainMenuButton.h"
#include "viewer/widgets/NoxaColor.h"

namespace viewer {

namespace {

using noxa::ui::toQColor;

using noxa::ui::toQString;

// The labelled buttons' titles: two spaces, then the text.
QString labelledTitle(const std::string& value) { return "  " + toQString(value); }

}  // namespace

NoxaBottomBarViewController::NoxaBottomBarViewController(QWidget* parent) : NoxaViewController(parent) {}

void NoxaBottomBarViewController::loadView() {
    setObjectName("NoxaBottomBarViewController");
    // Fixed at kBarHeight (32 px), the height fitLabelledButtons assumes when it centres the
    // images vertically.
    setFixedHeight(kBarHeight);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(4, 0, 4, 0);

    controlButtonsContainer_ = new QWidget(this);
    auto* controls = new QHBoxLayout(controlButtonsContainer_);
    controls->setContentsMargins(0, 0, 0, 0);
    btnSession_ = new NoxaButton(controlButtonsContainer_);
    btnComputer_ = new NoxaButton(controlButtonsContainer_);
    controls->addWidget(btnSession_);
    controls->addWidget(btnComputer_);

    verticalSeparator_ = new QWidget(this);
    verticalSeparator_->setFixedWidth(1);

    statsView_ = new QWidget(this);
    auto* stats = new QHBoxLayout(statsView_);
    stats->setContentsMargins(0, 0, 0, 0);
    buttonStats_ = new NoxaButton(statsView_);
    pingView_ = new NoxaConnectionIndicatorView(statsView_);
    // Pinned to its size hint so the row's layout never stretches the indicator.
    pingView_->setFixedSize(pingView_->sizeHint());
    stats->addWidget(buttonStats_);
    stats->addWidget(pingView_);

    remoteDesktopButtonsContainer_ = new QWidget(this);
    systemShellButtonsContainer_ = new QWidget(this);

    root->addWidget(controlButtonsContainer_);
    root->addWidget(verticalSeparator_);
    root->addWidget(statsView_);
    // The stretch pushes both tool-button containers to the right edge of the bar.
    root->addStretch(1);
    root->addWidget(remoteDesktopButtonsContainer_);
    root->addWidget(systemShellButtonsContainer_);
}

void NoxaBottomBarViewController::onViewDidLoad() {
    // applyTheme and applyLocalization dereference every tool button without a check, so the
    // buttons are created here, ahead of the base call.
    loadButtons();
    NoxaViewController::onViewDidLoad();
    // The separator is a dark grey line.
    verticalSeparator_->setAutoFillBackground(true);
    QPalette line = verticalSeparator_->palette();
    line.setColor(QPalette::Window, Qt::darkGray);
    verticalSeparator_->setPalette(line);
}

void NoxaBottomBarViewController::loadButtons() {
    std::vector<NoxaButton*> remoteDesktop;
    // The loop binds by reference so each array slot is filled. The vector collects the same
    // pointers for the layout step.
    for (auto*& button : remoteDesktopButtons_) {
        button = createAutolayoutButtonAtBar(remoteDesktopButtonsContainer_);
        remoteDesktop.push_back(button);
    }
    // Each container gets its own layout holding only its own group of buttons.
    autoInstallConstraintsForBarButtons(remoteDesktopButtonsContainer_, remoteDesktop);
    std::vector<NoxaButton*> systemShell;
    for (auto*& button : systemShellButtons_) {
        button = createAutolayoutButtonAtBar(systemShellButtonsContainer_);
        systemShell.push_back(button);
    }
    autoInstallConstraintsForBarButtons(systemShellButtonsContainer_, systemShell);
}

NoxaButton* NoxaBottomBarViewController::createAutolayoutButtonAtBar(QWidget* container) {
    auto* button = new NoxaButton(container);
    // Flat, so the tool buttons draw no frame against the bar.
    button->setFlat(true);
    return button;
}

void NoxaBottomBarViewController::autoInstallConstraintsForBarButtons(QWidget* container,
                                                                      const std::vector<NoxaButton*>& buttons) {
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    // Zero spacing makes the buttons sit edge to edge.
    layout->setSpacing(0);
    for (NoxaButton* button : buttons) {
        // With the 100 px minimum, the remote-desktop group needs at least 400 px and the
        // command-line group at least 300 px.
        button->setMinimumWidth(kMinimumToolButtonWidth);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Equal stretch: the buttons share the container's width.
        layout->addWidget(button, 1);
    }
}

void NoxaBottomBarViewController::applyTheme() {
    const QColor hovered = toQColor(NoxaColor::applicationTabIconHoveredColor());
    QFont font = this->font();
    font.setPointSizeF(kTabFontSize);
    // The statistics, computer and session buttons share one look: white normally, and the hovered
    // colour when hovered or selected.
    for (NoxaButton* button : {buttonStats_, btnComputer_, btnSession_}) {
        button->setTitleColor(Qt::white, kButtonStateNormal);
        button->setTitleColor(hovered, kButtonStateHovered);
        button->setTitleColor(hovered, kButtonStateSelected);
        button->setFont(font);
    }
    btnComputer_->setImage(yelmMainMenuImage("btn-computer"), kButtonStateNormal);
    btnSession_->setImage(yelmMainMenuImage("btn-session"), kButtonStateNormal);
    // Dark like the top bar, so that the white labels read.
    setAutoFillBackground(true);
    QPalette bar = palette();
    bar.setColor(QPalette::Window, toQColor(NoxaColor::applicationTabDefaultColor()));
    bar.setColor(QPalette::WindowText, Qt::white);
    setPalette(bar);
    // The font was just changed, so the session and computer buttons are resized to their titles
    // in the new font.
    fitLabelledButtons();
    // Only the tool buttons that exist get settings; they are made in loadButtons, before this
    // runs.
    for (NoxaButton* button : remoteDesktopButtons_) button->applyBarButtonSettings();
    for (NoxaButton* button : systemShellButtons_) button->applyBarButtonSettings();
}

void NoxaBottomBarViewController::applyLocalization() {
    btnSession_->setTitle(labelledTitle(VuLanguage::get("session_prefix")));
    btnComputer_->setTitle(labelledTitle(VuLanguage::get("computer")));
    // New titles change the measured widths. The tool buttons need no refit, because their layout
    // sizes them.
    fitLabelledButtons();
    remoteDesktopMonitorButton()->setTitle(toQString(VuLanguage::get("monitors")));
    remoteDesktopViewButton()->setTitle(toQString(VuLanguage::get("view")));
    remoteDesktopCommandsButton()->setTitle(toQString(VuLanguage::get("commands")));
    remoteDesktopInteractionsButton()->setTitle(toQString(VuLanguage::get("interaction")));
    systemShellEndButton()->setTitle(toQString(VuLanguage::get("end")));
    systemShellTypeButton()->setTitle(toQString(VuLanguage::get("type")));
    systemShellRunButton()->setTitle(toQString(VuLanguage::get("execute")));
    buttonStats_->setToolTip(toQString(VuLanguage::get("network.statistics.popover.show")));
}

void NoxaBottomBarViewController::fitLabelledButtons() {
    // The image at the leading edge and the title after it: the title is
    // drawn centred, so the button is as wide as the title plus the image's
    // room on both sides.
    constexpr int kImageRoom = 28;
    constexpr int kImageSide = 20;
    for (NoxaButton* button : {btnComputer_, btnSession_}) {
        // The measured title includes the two leading spaces from labelledTitle. For example, a 60
        // px title gives a width of 60 + 2×28 = 116, a vertical inset of (32−20)/2 = 6, and insets
        // of (4, 6, 92, 6). That leaves a 20×20 image 4 px from the left edge.
        const int title = QFontMetrics(button->font()).horizontalAdvance(button->titleForState(kButtonStateNormal));
        const int width = title + 2 * kImageRoom;
        button->setFixedWidth(width);
        const double vertical = std::max(0, (kBarHeight - kImageSide) / 2);
        button->setImageInsets(QMarginsF(4, vertical, width - 4 - kImageSide, vertical));
    }
}

int32_t NoxaBottomBarViewController::connectionValueForValue(uint32_t pingMilliseconds) {
    // The mapping from round trip to bars is taken from YelmMainMenuRules unchanged.
    return YelmMainMenuRules::connectionValueForValue(pingMilliseconds);
}

void NoxaBottomBarViewController::displayModel(NoxaConnectionInfoModel& model) {
    // The ping is read once, so the title and the bars show the same value even if the model
    // updates it meanwhile.
    const uint32_t ping = model.ping.load();
    buttonStats_->setTitle(toQString(WindowBarsRules::statisticsTitle(double(model.currentUploadSpeed()),
                                                                 double(model.currentDownloadSpeed()), ping)));
    pingView_->setConnectionValue(connectionValueForValue(ping));
}

}  // namespace viewer
