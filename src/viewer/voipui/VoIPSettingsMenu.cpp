/*
 * Builds the call window's settings popover and its device popups. `VoIPSettingsMenu` lays out
 * three flat entries; the microphone and speaker entries open an `AudioDeviceMenu` beside them.
 * That menu measures the engine's device names, sizes itself with
 * `VoipWindowRules::deviceMenuLayout` and makes one button per device. Choosing a device asks the
 * engine to switch by name and then calls back into the popover's `CloseAll`. Both popups delete
 * themselves on close, and the popover tracks its open menu through a QPointer, so a deleted menu
 * reads as null.
 */
#include "viewer/voipui/VoIPSettingsMenu.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/voip/AudioDevice.h"
#include "viewer/voip/VoIPEngine.h"
#include "viewer/voip/VoipWindowRules.h"

namespace viewer {

namespace {

// The names are measured in the menu's own font.
QFont deviceMenuFont() {
    // The measuring and the buttons use this same font, so the computed widths fit the labels.
    QFont font(QStringLiteral("Helvetica Neue"));
    font.setPointSizeF(13);
    return font;
}

}  // namespace

AudioDeviceMenu::AudioDeviceMenu(uint32_t devicesType, std::shared_ptr<VoIPEngine> engine,
                                 std::function<void()> closeAll, QWidget* parent)
    : QFrame(parent, Qt::Popup), devicesType_(devicesType), voipEngine_(std::move(engine)),
      closeAll_(std::move(closeAll)) {
    setObjectName(QStringLiteral("Monitors"));
    // Deleted on close, so each opening builds a new menu from the engine's current device list.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without an engine or without devices the popup stays empty, with no fixed size set.
    if (!voipEngine_) return;
    const auto& devices =
        devicesType_ == AudioDevice::kOutput ? voipEngine_->OutputDevicesList() : voipEngine_->InputDevicesList();
    if (devices.empty()) return;
    const QFont font = deviceMenuFont();
    const QFontMetrics metrics(font);
    std::vector<int32_t> widths;
    for (const AudioDevice& device : devices) {
        widths.push_back(metrics.horizontalAdvance(QString::fromStdString(device.DeviceName)));
    }
    const auto layout = VoipWindowRules::deviceMenuLayout(widths);
    setFixedSize(layout.width, layout.height);
    // Rows follow the device list order, so `layout.rows[i]` belongs to `devices[i]`; the tag
    // property keeps that index on the button.
    for (size_t i = 0; i < devices.size(); ++i) {
        auto* button = new QPushButton(QString::fromStdString(devices[i].DeviceName), this);
        button->setFlat(true);
        button->setFont(font);
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 5px; border: none;"));
        button->setProperty("tag", int(i));
        const auto& row = layout.rows[i];
        button->setGeometry(row.x, row.y, row.width, row.height);
        // The menu is the connection's context, so the connection ends when the menu is deleted.
        connect(button, &QPushButton::clicked, this, [this, button] { elementSelected(button); });
    }
}

// Matches by visible text, so when names repeat the first button found wins.
bool AudioDeviceMenu::chooseDevice(const QString& name) {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->text() == name) {
            button->click();
            return true;
        }
    }
    return false;
}

void AudioDeviceMenu::elementSelected(QPushButton* sender) {
    // The engine gets the name and the type; `closeAll_` runs afterwards in any case.
    if (voipEngine_ && sender) voipEngine_->SelectDeviceWithName(sender->text().toStdString(), devicesType_);
    if (closeAll_) closeAll_();
}

VoIPSettingsMenu::VoIPSettingsMenu(std::shared_ptr<VoIPEngine> engine, const Language& language,
                                   std::function<void()> dismissWindow, QWidget* parent)
    : QFrame(parent, Qt::Popup), voipEngine_(std::move(engine)), dismissWindow_(std::move(dismissWindow)) {
    setObjectName(QStringLiteral("VoIPSettingsMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    // Each entry takes the translated label when a language function is given, and the raw key
    // otherwise.
    const auto entry = [&](const char* key, const char* icon) {
        QIcon image = QIcon::fromTheme(QString::fromLatin1(icon));
        if (image.isNull()) image = QIcon::fromTheme(QString::fromLatin1(icon) + QStringLiteral("-symbolic"));
        auto* button = new QPushButton(image,
                                       QString::fromStdString(language ? language(key) : key), this);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 8px;"));
        layout->addWidget(button);
        return button;
    };
    microphoneMenuBtn_ = entry("microphone", "audio-input-microphone");
    speakerMenuBtn_ = entry("speaker", "audio-speakers");
    closeWindow_ = entry("close_voip_settings", "window-close");
    connect(microphoneMenuBtn_, &QPushButton::clicked, this, [this] { showDeviceMenu(AudioDevice::kInput); });
    connect(speakerMenuBtn_, &QPushButton::clicked, this, [this] { showDeviceMenu(AudioDevice::kOutput); });
    connect(closeWindow_, &QPushButton::clicked, this, [this] { closeWindowClick(); });
}

void VoIPSettingsMenu::showDeviceMenu(uint32_t type) {
    // Only one device menu is open at a time: opening one closes the other, which then deletes
    // itself.
    if (openMenu_) openMenu_->close();
    // The callback holds the popover through a QPointer, so a choice made after the popover was
    // deleted does nothing.
    auto* menu = new AudioDeviceMenu(type, voipEngine_, [self = QPointer<VoIPSettingsMenu>(this)] {
        if (self) self->CloseAll();
    }, this);
    openMenu_ = menu;
    // Beside its entry, on the right.
    QPushButton* entry = type == AudioDevice::kOutput ? speakerMenuBtn_ : microphoneMenuBtn_;
    // Mapping the entry's top-right corner to the screen gives the menu's top-left point.
    menu->move(entry->mapToGlobal(QPoint(entry->width(), 0)));
    menu->show();
}

void VoIPSettingsMenu::CloseAll() {
    // `openMenu_` is a QPointer, so a menu that has already closed and been deleted is skipped.
    if (openMenu_) openMenu_->close();
    close();
}

void VoIPSettingsMenu::closeWindowClick() {
    // The callback is copied before `CloseAll`, which closes this popover and, through
    // WA_DeleteOnClose, leads to its deletion; the call uses the copy, not the member.
    const auto dismiss = dismissWindow_;
    CloseAll();
    if (dismiss) dismiss();
}

}  // namespace viewer
