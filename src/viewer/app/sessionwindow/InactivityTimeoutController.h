#pragma once

#include <QPointer>

#include <array>
#include <cstdint>
#include <utility>

#include "viewer/sessionmenu/VuPopoverRules.h"
#include "viewer/widgets/VuMenuButton.h"
#include "viewer/widgets/VuPopoverV2.h"

namespace viewer {

// Hears the choices of the inactivity menu.
class InactivityTimeoutDelegate {
public:
    virtual ~InactivityTimeoutDelegate() = default;
    // Minutes of the chosen timeout, 0 for off.
    virtual void onDidTimeoutSelected(uint32_t minutes) = 0;
    // The technician confirmed saving the current timeout as the default.
    virtual void onDidSaveAsDefaultSelected() = 0;
};

// The inactivity menu of the interactions menu: off, 5, 10, 15, 20, 30, 45
// and 60 minutes, the current one marked, and an entry that saves the
// current timeout as the default after a confirmation sheet on the
// session window.
//
// Threads: main thread only.
class InactivityTimeoutController final : public VuPopoverV2 {
public:
    // Each entry's tag is its number of minutes.
    static constexpr std::array<uint32_t, 8> kMinutes = {0, 5, 10, 15, 20, 30, 45, 60};
    // A tag that chooses nothing.
    static constexpr int64_t kNoChoiceTag = 1;

    // `currentTimeout` is in seconds; the delegate is not owned and may be
    // none.
    InactivityTimeoutController(QWidget* mainWindow, InactivityTimeoutDelegate* delegate, int32_t currentTimeout,
                                LanguageLookup lookup, QWidget* parent = nullptr);

    uint32_t inactivityTimeout() const { return inactivityTimeout_; }
    // The timeout changed elsewhere; in seconds.
    void setCurrentTimeout(int32_t seconds);
    void setDelegate(InactivityTimeoutDelegate* delegate) { delegate_ = delegate; }
    // The window the confirmation sheet goes on.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    // An entry was clicked: a choice of minutes (any tag but
    // `kNoChoiceTag`) goes to the delegate; the marks follow in any case.
    void MenuClick(int64_t tag);
    void HandleSaveCurrentValueAsDefault();
    void UpdateSelectedOption();

    VuMenuButton* button(uint32_t minutes) const;
    VuMenuButton* SaveBtn() const { return SaveBtn_; }

protected:
    void loadView() override;
    void onViewDidLoad() override;

private:
    void translateMenu();

    QPointer<QWidget> mainWindow_;
    InactivityTimeoutDelegate* delegate_;
    uint32_t inactivityTimeout_;
    const LanguageLookup lookup_;
    std::array<std::pair<VuMenuButton*, uint32_t>, kMinutes.size()> buttons_{};
    VuMenuButton* SaveBtn_ = nullptr;
};

}  // namespace viewer
