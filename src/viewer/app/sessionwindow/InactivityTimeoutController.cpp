/*
 * A popover listing the inactivity timeout choices in minutes, plus a "save as default" entry. The
 * current value is kept in whole minutes and marked on the matching entry. Picking an entry stores
 * it and tells the delegate, while saving first asks for confirmation in a dialog on the main
 * window. Texts come from the given lookup, or are the keys themselves when the lookup is empty.
 */
#include "viewer/app/sessionwindow/InactivityTimeoutController.h"

#include <QString>

#include <string>

#include "noxautils/log/Log.h"
#include "viewer/widgets/VuDialog.h"

namespace viewer {

namespace {

constexpr int kTimeoutEntryWidth = 200;
constexpr int kTimeoutEntryHeight = 24;
// The maximum-x edge: the menu opens beside its entry.
constexpr int32_t kTimeoutPreferredEdge = 2;
// Answer of the confirmation's first button.
constexpr int64_t kInactivityFirstButton = 1000;

// Seconds become whole minutes rounded down: 90 gives 1, 59 gives 0, and zero or negative values
// give 0, the disabled choice.
uint32_t minutesOf(int32_t seconds) { return seconds > 0 ? static_cast<uint32_t>(seconds / 60) : 0; }

}  // namespace

InactivityTimeoutController::InactivityTimeoutController(QWidget* mainWindow, InactivityTimeoutDelegate* delegate,
                                                         int32_t currentTimeout, LanguageLookup lookup,
                                                         QWidget* parent)
    : VuPopoverV2(parent),
      mainWindow_(mainWindow),
      delegate_(delegate),
      inactivityTimeout_(minutesOf(currentTimeout)),
      lookup_(std::move(lookup)) {
    SetPreferredEdge(kTimeoutPreferredEdge);
}

void InactivityTimeoutController::loadView() {
    auto* container = new VuPopoverView(this);
    int row = 0;
    const auto entry = [&] {
        auto* button = new VuMenuButton(container);
        button->setGeometry(0, row * kTimeoutEntryHeight, kTimeoutEntryWidth, kTimeoutEntryHeight);
        ++row;
        return button;
    };
    for (size_t i = 0; i < kMinutes.size(); ++i) {
        auto* button = entry();
        const uint32_t minutes = kMinutes[i];
        // Each slot pairs the button with its minutes, which also serve as the click's tag.
        buttons_[i] = {button, minutes};
        QObject::connect(button, &QPushButton::clicked, this, [this, minutes] { MenuClick(minutes); });
    }
    // The save entry is made last, so a non-null pointer to it tells setCurrentTimeout that all
    // the option buttons exist.
    SaveBtn_ = entry();
    QObject::connect(SaveBtn_, &QPushButton::clicked, this, [this] { HandleSaveCurrentValueAsDefault(); });
    container->setGeometry(0, 0, kTimeoutEntryWidth, row * kTimeoutEntryHeight);
    resize(kTimeoutEntryWidth, row * kTimeoutEntryHeight);
}

void InactivityTimeoutController::onViewDidLoad() {
    VuPopoverV2::onViewDidLoad();
    translateMenu();
    checkIfNeedsToBeResized();
    checkIfNeedsToBeResized_V2();
    UpdateSelectedOption();
}

void InactivityTimeoutController::translateMenu() {
    const auto text = [this](const std::string& key) { return QString::fromStdString(lookup_ ? lookup_(key) : key); };
    for (const auto& [button, minutes] : buttons_) {
        // A 5-minute entry would look up "session_inactivity_menu_5_min"; 0 uses the disabled key.
        button->translate(text(minutes == 0 ? std::string("session_inactivity_menu_disabled")
                                            : "session_inactivity_menu_" + std::to_string(minutes) + "_min"));
    }
    SaveBtn_->translate(text("session_inactivity_menu_save_default"));
}

void InactivityTimeoutController::setCurrentTimeout(int32_t seconds) {
    inactivityTimeout_ = minutesOf(seconds);
    // Before the view is loaded, only the value is stored; onViewDidLoad marks the entry later.
    if (SaveBtn_ != nullptr) UpdateSelectedOption();
}

VuMenuButton* InactivityTimeoutController::button(uint32_t minutes) const {
    for (const auto& [button, tag] : buttons_) {
        if (tag == minutes) return button;
    }
    // Null when no entry carries these minutes.
    return nullptr;
}

void InactivityTimeoutController::UpdateSelectedOption() {
    for (const auto& [button, tag] : buttons_) {
        if (button == nullptr) continue;
        if (tag == inactivityTimeout_) {
            button->setSelectedStateOn();
        } else {
            button->setSelectedStateOff();
        }
    }
}

void InactivityTimeoutController::MenuClick(int64_t tag) {
    // The menu closes on any click, even one whose tag is refused.
    CloseAll();
    // Negative tags and kNoChoiceTag change nothing and reach no delegate.
    if (tag != kNoChoiceTag && tag >= 0) {
        noxa::log::info("InactivityTimeoutController::MenuClick - Selected inactivity timeout value - {}", tag);
        inactivityTimeout_ = static_cast<uint32_t>(tag);
        if (delegate_ != nullptr) delegate_->onDidTimeoutSelected(inactivityTimeout_);
    }
    UpdateSelectedOption();
}

void InactivityTimeoutController::HandleSaveCurrentValueAsDefault() {
    const auto text = [this](const std::string& key) { return lookup_ ? lookup_(key) : key; };
    // The dialog answers later; the guard makes the answer do nothing if the menu was destroyed in
    // the meantime.
    QPointer<InactivityTimeoutController> guarded(this);
    VuDialog::ShowDialogTwoButton(text("warning"), text("save_session_inactivity_timeout_warning"), text("yes"),
                                  text("no"), mainWindow_, [guarded](int64_t response) {
                                      // Only the first button, "yes", saves; any other answer is
                                      // ignored.
                                      if (!guarded || response != kInactivityFirstButton) return;
                                      if (auto* delegate = guarded->delegate_) delegate->onDidSaveAsDefaultSelected();
                                  },
                                  /*warns=*/true);
}

}  // namespace viewer
