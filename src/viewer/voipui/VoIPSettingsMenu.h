#pragma once

#include <QFrame>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QPushButton;

namespace viewer {

class VoIPEngine;

// One device menu: a popup row per device of the engine's output (type 1)
// or input (type 2) list, 20 points high and as wide as the widest name
// plus 10. Choosing a row asks the engine for that device, then closes the
// menu and its parent popover, even when the switch failed.
class AudioDeviceMenu final : public QFrame {
public:
    AudioDeviceMenu(uint32_t devicesType, std::shared_ptr<VoIPEngine> engine, std::function<void()> closeAll,
                    QWidget* parent);

    uint32_t devicesType() const { return devicesType_; }
    // Chooses the row with that title; false when there is none.
    bool chooseDevice(const QString& name);

private:
    void elementSelected(QPushButton* sender);

    const uint32_t devicesType_;
    const std::shared_ptr<VoIPEngine> voipEngine_;
    const std::function<void()> closeAll_;
};

// The call window's settings popover: a microphone and a speaker entry,
// each opening its device menu beside it, and a close entry that hides the
// call window while the call goes on.
class VoIPSettingsMenu final : public QFrame {
public:
    using Language = std::function<std::string(const std::string& key)>;

    VoIPSettingsMenu(std::shared_ptr<VoIPEngine> engine, const Language& language, std::function<void()> dismissWindow,
                     QWidget* parent);

    QPushButton* microphoneMenuBtn() const { return microphoneMenuBtn_; }
    QPushButton* speakerMenuBtn() const { return speakerMenuBtn_; }
    QPushButton* closeWindow() const { return closeWindow_; }
    // The device menu open now, if any.
    AudioDeviceMenu* openMenu() const { return openMenu_; }

    // Shows the device menu of type 1 (speaker) or 2 (microphone) beside
    // its entry.
    void showDeviceMenu(uint32_t type);
    // Closes the popover and its menu, and hides the call window.
    void closeWindowClick();
    // Closes the popover and its menu.
    void CloseAll();

private:
    const std::shared_ptr<VoIPEngine> voipEngine_;
    const std::function<void()> dismissWindow_;
    QPushButton* microphoneMenuBtn_ = nullptr;
    QPushButton* speakerMenuBtn_ = nullptr;
    QPushButton* closeWindow_ = nullptr;
    QPointer<AudioDeviceMenu> openMenu_;
};

}  // namespace viewer
