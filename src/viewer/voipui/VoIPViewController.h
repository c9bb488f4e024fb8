#pragma once

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/Timer.h"
#include "viewer/voip/VoIPCallWindow.h"
#include "viewer/voip/VoipWindowRules.h"
#include "viewer/voipui/VoIPSettingsMenu.h"

class QLabel;
class QProgressBar;
class QSlider;
class QToolButton;

namespace viewer {

class ClickableImage;
class VoIPEngine;
class VoipCall;

// The call window's widget: a small tool window whose close control ends
// the call.
class VoIPWindow final : public QWidget {
public:
    VoIPWindow(QWidget* sessionWindow, std::function<void()> onClose);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> onClose_;
};

// The voice call's window beside the session window: the customer's name,
// a mute button and a level meter for the microphone and the speaker, a
// volume slider, an end-call button and a settings button whose popover
// leads to the device menus. It is made hidden with the call, shown on
// every call open and hidden on every close.
//
// Threads: widgets on the main thread; `ShowView` and `Dismiss` move
// themselves there, and the level setters (from the engine's threads) only
// store atomics that the 0.1-second meter tick reads.
class VoIPViewController final : public VoIPCallWindow, public std::enable_shared_from_this<VoIPViewController> {
public:
    using Language = std::function<std::string(const std::string& key)>;

    // Builds the hidden window; main thread.
    static std::shared_ptr<VoIPViewController> initWithViewerControllerWindow(
        QWidget* viewerWindow, std::shared_ptr<VoIPEngine> engine, std::weak_ptr<VoipCall> processor,
        const std::string& remoteCustomerName, const std::string& requestID, Language language);
    ~VoIPViewController() override;

    // VoIPCallWindow
    void ShowView() override;
    void Dismiss() override;
    void UpdateMicIndicatorLevel(int32_t level) override;
    void UpdateSpeakerIndicatorLevel(int32_t level) override;
    void showCallSetupFailure() override;

    void changeMicStatus();
    void changeSpeakerStatus();
    void volumeChanged(int sliderValue);
    void endCallClick();
    // The meter tick.
    void UpdateIndicators();
    // Opens a new settings popover below the settings button.
    void settingsClick();

    // For the call's glue and tests.
    QWidget* window() const { return window_; }
    VoIPSettingsMenu* settingsMenu() const { return settingsMenu_; }
    QToolButton* micImage() const { return micImage_; }
    QToolButton* speakerImage() const { return speakerImage_; }
    QProgressBar* micVolumeIndicator() const { return micVolumeIndicator_; }
    QProgressBar* speakerVolumeIndicator() const { return speakerVolumeIndicator_; }
    QSlider* volumeSlider() const { return volumeSlider_; }
    ClickableImage* endCallBtn() const { return endCallBtn_; }
    ClickableImage* settingsBtn() const { return settingsBtn_; }
    bool metersRunning() const { return updateIndicatorsTimer_.isValid(); }

private:
    VoIPViewController(QWidget* viewerWindow, std::shared_ptr<VoIPEngine> engine, std::weak_ptr<VoipCall> processor,
                       std::string remoteCustomerName, std::string requestID, Language language);
    void windowDidLoad();
    void stopMeters();
    static void showMuteImage(QToolButton* button, const char* image);

    const QPointer<QWidget> viewerWindow_;
    const std::shared_ptr<VoIPEngine> voipEngine_;
    const std::weak_ptr<VoipCall> voipProcessor_;
    const std::string remoteCustomerName_;
    const std::string requestID_;
    const Language language_;

    QPointer<VoIPWindow> window_;
    QLabel* customerName_ = nullptr;
    QToolButton* micImage_ = nullptr;
    QProgressBar* micVolumeIndicator_ = nullptr;
    QToolButton* speakerImage_ = nullptr;
    QProgressBar* speakerVolumeIndicator_ = nullptr;
    QLabel* volumeImage_ = nullptr;
    QSlider* volumeSlider_ = nullptr;
    ClickableImage* endCallBtn_ = nullptr;
    ClickableImage* settingsBtn_ = nullptr;
    QPointer<VoIPSettingsMenu> settingsMenu_;

    platform::Timer updateIndicatorsTimer_;
    std::atomic<int32_t> audioLevel_{0};
    std::atomic<bool> audioLevelUpdated_{false};
    std::atomic<int32_t> micLevel_{0};
    std::atomic<bool> micLevelUpdated_{false};
};

}  // namespace viewer
