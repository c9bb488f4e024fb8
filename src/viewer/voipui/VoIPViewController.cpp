/*
 * Builds and drives the voice call window. The controller must be owned by a shared_ptr before its
 * widgets are built, since every widget callback captures a weak pointer and does nothing once the
 * controller is gone. `ShowView`, `Dismiss` and `showCallSetupFailure` post their work to the main
 * queue, so other threads may call them. The level setters only store atomics, and a main-queue
 * timer every 100 ms moves them into the meters through `VoipWindowRules::meterTick`. The mute
 * buttons, volume slider and settings popover talk to the engine directly, while ending the call
 * goes through the weakly held VoipCall.
 */
#include "viewer/voipui/VoIPViewController.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <chrono>

#include "noxautils/log/Log.h"
#include "noxautils/uiqt/AlertIcons.h"
#include "platform/MainQueue.h"
#include "viewer/media/VoipCall.h"
#include "viewer/voip/VoIPEngine.h"
#include "viewer/voipui/VoIPSettingsMenu.h"
#include "viewer/widgets/ClickableImage.h"

namespace viewer {

namespace {

// A theme icon, in its full-colour or its symbolic form.
QIcon themeIcon(const char* name) {
    // Tries the plain theme name first, then its -symbolic form; the result is still null when the
    // theme has neither.
    const QString full = QString::fromLatin1(name);
    const QIcon icon = QIcon::fromTheme(full);
    return icon.isNull() ? QIcon::fromTheme(full + QStringLiteral("-symbolic")) : icon;
}

// The theme icons that stand for the window's named images.
QIcon imageNamed(const char* name) {
    // Any name not listed, btn-mic-active included, maps to the microphone icon.
    const std::string image = name;
    const char* icon = "audio-input-microphone";
    if (image == "btn-mic-inactive") icon = "microphone-sensitivity-muted";
    if (image == "btn-speaker-active") icon = "audio-volume-high";
    if (image == "btn-speaker-inactive") icon = "audio-volume-muted";
    return themeIcon(icon);
}

// What a button shows where the icon theme has no icon for it.
QString fallbackText(const char* image) {
    // Unknown names give an empty string.
    const std::string name = image;
    if (name == "btn-mic-active") return QStringLiteral("Mic");
    if (name == "btn-mic-inactive") return QStringLiteral("Mic off");
    if (name == "btn-speaker-active") return QStringLiteral("Spk");
    if (name == "btn-speaker-inactive") return QStringLiteral("Spk off");
    return QString();
}

QProgressBar* makeMeter(QWidget* parent) {
    auto* meter = new QProgressBar(parent);
    // The 0 to 100 range matches the values `meterTick` lets through.
    meter->setRange(0, 100);
    meter->setValue(0);
    meter->setTextVisible(false);
    meter->setFixedHeight(8);
    return meter;
}

QToolButton* makeImageButton(QWidget* parent, const QIcon& icon, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    return button;
}

// An image that acts as a button: the icon, or a short text where the
// icon theme has none.
ClickableImage* makeClickableImage(QWidget* parent, const QIcon& icon, const char* name, const char* fallback) {
    auto* image = new ClickableImage(parent);
    image->setObjectName(QString::fromLatin1(name));
    image->setAlignment(Qt::AlignCenter);
    image->setCursor(Qt::PointingHandCursor);
    // A null icon means neither theme form exists, so the fallback text keeps the control visible.
    if (icon.isNull()) {
        image->setText(QString::fromLatin1(fallback));
    } else {
        image->setPixmap(icon.pixmap(24, 24));
    }
    return image;
}

}  // namespace

VoIPWindow::VoIPWindow(QWidget* sessionWindow, std::function<void()> onClose)
    : QWidget(sessionWindow, Qt::Tool), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("VoIPView"));
}

void VoIPWindow::closeEvent(QCloseEvent* event) {
    // Closing the window ends the call; the window itself only hides.
    event->ignore();
    hide();
    if (onClose_) onClose_();
}

std::shared_ptr<VoIPViewController> VoIPViewController::initWithViewerControllerWindow(
    QWidget* viewerWindow, std::shared_ptr<VoIPEngine> engine, std::weak_ptr<VoipCall> processor,
    const std::string& remoteCustomerName, const std::string& requestID, Language language) {
    // Wrapped in a shared_ptr before `windowDidLoad` runs, because `windowDidLoad` captures
    // `weak_from_this`, which is empty until a shared_ptr owns the object.
    std::shared_ptr<VoIPViewController> controller(new VoIPViewController(
        viewerWindow, std::move(engine), std::move(processor), remoteCustomerName, requestID, std::move(language)));
    controller->windowDidLoad();
    return controller;
}

VoIPViewController::VoIPViewController(QWidget* viewerWindow, std::shared_ptr<VoIPEngine> engine,
                                       std::weak_ptr<VoipCall> processor, std::string remoteCustomerName,
                                       std::string requestID, Language language)
    : viewerWindow_(viewerWindow), voipEngine_(std::move(engine)), voipProcessor_(std::move(processor)),
      remoteCustomerName_(std::move(remoteCustomerName)), requestID_(std::move(requestID)),
      language_(std::move(language)) {}

VoIPViewController::~VoIPViewController() {
    // Stops the meter timer so its callback no longer fires.
    stopMeters();
    // The last owner may let go off the main thread: the window (and the
    // settings popover in it) goes on the main thread.
    if (window_) window_->deleteLater();
}

void VoIPViewController::windowDidLoad() {
    // Closing the window from its title bar acts like the end call button.
    window_ = new VoIPWindow(viewerWindow_, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->endCallClick();
    });
    // A plain title first, replaced below by the translated title with the request ID when there
    // is one.
    window_->setWindowTitle(QStringLiteral("Voice call"));
    auto* grid = new QGridLayout(window_);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(8);

    customerName_ = new QLabel(window_);
    customerName_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // An empty name leaves the label blank.
    if (!remoteCustomerName_.empty()) customerName_->setText(QString::fromStdString(remoteCustomerName_));
    grid->addWidget(customerName_, 0, 0, 1, 3);

    micImage_ = makeImageButton(window_, imageNamed("btn-mic-active"), "micImage");
    micVolumeIndicator_ = makeMeter(window_);
    speakerImage_ = makeImageButton(window_, imageNamed("btn-speaker-active"), "speakerImage");
    speakerVolumeIndicator_ = makeMeter(window_);
    // `showMuteImage` again sets each icon with its text fallback and records the image name on
    // the button.
    showMuteImage(micImage_, VoipWindowRules::microphoneImage(false));
    showMuteImage(speakerImage_, VoipWindowRules::speakerImage(false));
    grid->addWidget(micImage_, 1, 0);
    grid->addWidget(micVolumeIndicator_, 1, 1, 1, 2);
    grid->addWidget(speakerImage_, 2, 0);
    grid->addWidget(speakerVolumeIndicator_, 2, 1, 1, 2);

    volumeImage_ = new QLabel(window_);
    const QIcon volumeIcon = themeIcon("audio-volume-medium");
    if (volumeIcon.isNull()) {
        volumeImage_->setText(QStringLiteral("Vol"));
    } else {
        volumeImage_->setPixmap(volumeIcon.pixmap(16, 16));
    }
    volumeSlider_ = new QSlider(Qt::Horizontal, window_);
    volumeSlider_->setRange(0, 100);
    // Starts at full volume; the engine hears of the slider only once it moves, since the
    // connection is made after this.
    volumeSlider_->setValue(100);
    grid->addWidget(volumeImage_, 3, 0, Qt::AlignCenter);
    grid->addWidget(volumeSlider_, 3, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    settingsBtn_ = makeClickableImage(window_, themeIcon("emblem-system"), "settingsBtn", "...");
    endCallBtn_ = makeClickableImage(window_, themeIcon("call-stop"), "endCallBtn", "End");
    endCallBtn_->setStyleSheet(
        QStringLiteral("QLabel { background: #d9433b; border-radius: 14px; color: white; font-weight: bold; }"));
    endCallBtn_->setFixedSize(40, 28);
    buttons->addWidget(settingsBtn_);
    buttons->addStretch();
    buttons->addWidget(endCallBtn_);
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 160);

    // Example: translated text "Voice call" and request 42 give the title "Voice call - #42";
    // without a language, the key voip_call is used as the text.
    if (const auto title = VoipWindowRules::windowTitle(language_ ? language_("voip_call") : "voip_call", requestID_)) {
        window_->setWindowTitle(QString::fromStdString(*title));
    }

    const std::weak_ptr<VoIPViewController> weak = weak_from_this();
    // window_ is each connection's context, so the connections go with the window; each lambda
    // holds only a weak pointer to the controller.
    QObject::connect(micImage_, &QToolButton::clicked, window_, [weak] {
        if (const auto self = weak.lock()) self->changeMicStatus();
    });
    QObject::connect(speakerImage_, &QToolButton::clicked, window_, [weak] {
        if (const auto self = weak.lock()) self->changeSpeakerStatus();
    });
    QObject::connect(volumeSlider_, &QSlider::valueChanged, window_, [weak](int value) {
        if (const auto self = weak.lock()) self->volumeChanged(value);
    });
    // The end call and settings images get their actions the same way, through weak pointers.
    endCallBtn_->SetClickableBlock([weak] {
        if (const auto self = weak.lock()) self->endCallClick();
    });
    settingsBtn_->SetClickableBlock([weak] {
        if (const auto self = weak.lock()) self->settingsClick();
    });
    window_->adjustSize();
}

void VoIPViewController::ShowView() {
    // All widget work is posted to the main queue, so the processor may call this from its packet
    // thread.
    platform::MainQueue::shared().async([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self || !self->window_) return;
        QWidget* window = self->window_;
        if (self->viewerWindow_) {
            // Beside the session window, on its right, tops aligned.
            const QRect frame = self->viewerWindow_->frameGeometry();
            // Example: a session frame with right edge 900 and top 100 puts the call window at
            // (908, 100).
            window->move(frame.right() + 8, frame.top());
        }
        window->show();
        window->raise();
        // Cancelling first keeps a repeated `ShowView` from leaving two timers running.
        self->updateIndicatorsTimer_.cancel();
        self->updateIndicatorsTimer_ = platform::MainQueue::shared().every(
            std::chrono::milliseconds(VoipWindowRules::kMeterIntervalMs), [weak] {
                if (const auto held = weak.lock()) held->UpdateIndicators();
            });
    });
}

void VoIPViewController::Dismiss() {
    platform::MainQueue::shared().async([weak = weak_from_this()] {
        const auto self = weak.lock();
        // A hidden window is left alone, so a second dismiss does nothing more.
        if (!self || !self->window_ || !self->window_->isVisible()) return;
        self->stopMeters();
        self->window_->hide();
    });
}

void VoIPViewController::stopMeters() {
    updateIndicatorsTimer_.cancel();
    updateIndicatorsTimer_ = {};
}

void VoIPViewController::showCallSetupFailure() {
    platform::MainQueue::shared().async([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self) return;
        // A translation that is missing, empty or equal to its key falls back to the English text
        // given here.
        const auto text = [&](const char* key, const char* english) {
            std::string value = self->language_ ? self->language_(key) : std::string();
            return QString::fromStdString(value.empty() || value == key ? english : value);
        };
        auto* box = new QMessageBox(QMessageBox::NoIcon, text("voip_call", "Voice call"),
                                    text("voip_call_audio_failed",
                                         "The voice call could not use the microphone or the speaker, so it was ended."),
                                    QMessageBox::NoButton, self->viewerWindow_);
        box->setObjectName(QStringLiteral("VoIPSetupFailure"));
        noxa::ui::setAlertIcon(*box, noxa::ui::alertIcon(noxa::ui::AlertStyle::warning));
        box->addButton(text("ok", "OK"), QMessageBox::AcceptRole);
        // open shows the box window-modal without blocking, and WA_DeleteOnClose frees it once it
        // is dismissed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}

void VoIPViewController::UpdateMicIndicatorLevel(int32_t level) {
    // Called from the engine's side: it only stores the level and marks it new, and the timer
    // shows it.
    micLevel_ = level;
    micLevelUpdated_ = true;
}

void VoIPViewController::UpdateSpeakerIndicatorLevel(int32_t level) {
    audioLevel_ = level;
    audioLevelUpdated_ = true;
}

void VoIPViewController::UpdateIndicators() {
    // Each tick takes and clears the updated flag and lets `meterTick` choose what to show and how
    // far to decay. Example: level 60 with no update shows 60 and stores 54; the next tick shows
    // 54 and stores 48.
    const auto tick = [](std::atomic<int32_t>& level, std::atomic<bool>& updated, QProgressBar* meter) {
        VoipWindowRules::MeterSide side{.level = level, .updated = updated.exchange(false)};
        const auto shown = VoipWindowRules::meterTick(side);
        // A level that arrived meanwhile wins over the decayed one.
        int32_t expected = level;
        if (!updated) level.compare_exchange_strong(expected, side.level);
        // A level outside 0 to 100 leaves the meter at its previous value.
        if (shown && meter) meter->setValue(*shown);
    };
    tick(micLevel_, micLevelUpdated_, micVolumeIndicator_);
    tick(audioLevel_, audioLevelUpdated_, speakerVolumeIndicator_);
}

void VoIPViewController::showMuteImage(QToolButton* button, const char* image) {
    if (!button) return;
    const QIcon icon = imageNamed(image);
    button->setIcon(icon);
    // The text is set only for a null icon and cleared otherwise, so an earlier fallback text does
    // not stay beside an icon.
    button->setText(icon.isNull() ? fallbackText(image) : QString());
    button->setProperty("image", QString::fromLatin1(image));
}

void VoIPViewController::changeMicStatus() {
    if (!voipEngine_) return;
    // The engine's result is taken as the muted state and chooses the image.
    showMuteImage(micImage_, VoipWindowRules::microphoneImage(voipEngine_->HandleMicrophoneStatusChange()));
}

void VoIPViewController::changeSpeakerStatus() {
    if (!voipEngine_) return;
    showMuteImage(speakerImage_, VoipWindowRules::speakerImage(voipEngine_->HandleSpeakerStatusChange()));
}

// Example: the slider at 75 sets a gain of 0.75.
void VoIPViewController::volumeChanged(int sliderValue) {
    // The slider runs over the output's gain, 0 to 1.
    if (voipEngine_) voipEngine_->SetAudioVolume(double(sliderValue) / 100.0);
}

void VoIPViewController::endCallClick() {
    // With the call object gone, only the meters stop.
    if (const auto processor = voipProcessor_.lock()) processor->EndVoIP();
    stopMeters();
}

void VoIPViewController::settingsClick() {
    // A popover that is already open is closed first, so only one is shown.
    if (settingsMenu_) settingsMenu_->CloseAll();
    // The popover's close entry hides the call window through `Dismiss`.
    auto* menu = new VoIPSettingsMenu(voipEngine_, language_, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->Dismiss();
    }, window_);
    settingsMenu_ = menu;
    menu->adjustSize();
    // Above the settings button.
    const QPoint corner = settingsBtn_->mapToGlobal(QPoint(0, 0));
    // The height is known after adjustSize, so the popover sits with its bottom edge on the
    // button's top.
    menu->move(corner.x(), corner.y() - menu->height());
    menu->show();
}

}  // namespace viewer
