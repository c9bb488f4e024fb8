#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/KeyboardGrab.h"
#include "viewer/input/ControlRecords.h"
#include "viewer/input/KeyboardLayout.h"
#include "viewer/input/MacKeyCodes.h"

namespace viewer {

// One local key event in the translation's key space (see MacKeyCodes.h).
struct KeyEvent {
    uint16_t keyCode = 0;
    uint64_t modifierFlags = keys::kNoModifiers;
    // The local X11 key code and the active layout group, for the
    // layout's translation.
    uint32_t x11Keycode = 0;
    uint32_t layoutGroup = 0;

    // The key code with Command and Control exchanged in mode 1.
    uint16_t keyCodeForMode(uint64_t mode) const;
    // The flags with the Command and Control bits exchanged in mode 1.
    uint64_t modifierFlagsForMode(uint64_t mode) const;
};

// Turns the local X11 key events of a window into key events: tracks
// which modifier keys are held, so that a modifier key's own event carries
// the flags after the change, as the translation expects. Other keys carry
// the modifiers the toolkit reports with them.
//
// Threads: the main thread.
class LocalKeyboard {
public:
    // What the toolkit reports with the event (the held modifiers, and
    // the caps-lock state before the event).
    struct Reported {
        bool shift = false;
        bool control = false;
        bool alt = false;
        bool meta = false;
        bool capsLock = false;
        // The active group of a keymap with several layouts.
        uint32_t layoutGroup = 0;
    };

    // The event for a press (`press`) or release of the key; nothing for
    // keys without a code and for the release of Caps Lock (its press
    // already reported the new state).
    std::optional<KeyEvent> keyEvent(uint32_t x11Keycode, bool press, const Reported& reported);
    // Forgets the held modifiers: the window lost the keyboard, and their
    // releases go elsewhere.
    void releaseAll() { held_.clear(); }

private:
    std::map<uint16_t, bool> held_;  // modifier key codes held
    bool held(uint16_t code) const;
};

// What the keyboard translation asks of the session.
class KeyboardManagerDelegate {
public:
    virtual ~KeyboardManagerDelegate() = default;
    // A key record: key flags, Windows virtual-key code.
    virtual void hasNewKeyboardEventAvailableWithCommand(uint32_t command, uint32_t value) = 0;
    // A record of the kind `type` (6: Unicode key, one UTF-16 unit).
    virtual void hasNewKeyboardEventAvailableWithCommand(uint32_t command, uint32_t type, uint32_t data) = 0;
    // A caps-lock state record: 1 on, 0 off.
    virtual void didCapslockStatusChange(uint32_t state) = 0;
    virtual void didKeyboardControlModeChanged(bool) {}
    // The keyboard could not be taken for control mode.
    virtual void didStartKeyboardControlFailed() {}
};

// Turns the technician's key events into the key records of a remote
// computer that expects Windows virtual-key codes: special keys by a fixed
// table, keys typed with a modifier (or with translation off) by the key
// map, and every other key through the keyboard layout as Unicode records.
// Held keys are tracked so that all can be released when the window loses
// the keyboard. In control mode the window holds the whole keyboard (the
// grab) and modifier changes are sent as combinations.
//
// Mapping mode 1 exchanges Command and Control before anything else, so
// the local Super key arrives as Windows Control; mode 2 keeps them.
//
// Threads: the main thread only; no locks.
class KeyboardManager {
public:
    static constexpr uint64_t kMacMode = 1;
    static constexpr uint64_t kWinMode = 2;
    // Key actions.
    static constexpr uint32_t kPress = 0;
    static constexpr uint32_t kRelease = ControlRecord::kKeyUp;
    // A key without a Windows code is sent as this value.
    static constexpr uint32_t kUnmappedKey = 0xFFFFFFFF;

    // `controlMode`: start in control mode (the stored switch); `layout`
    // translates characters (none: keys needing it are dropped with a log
    // line); `grab` takes the keyboard for control mode
    // (none: control mode cannot start). The delegate outlives the manager.
    KeyboardManager(KeyboardManagerDelegate* delegate, bool controlMode, uint64_t mappingMode, bool isWindowsSession,
                    std::unique_ptr<KeyboardLayout> layout = nullptr,
                    std::unique_ptr<platform::KeyboardGrab> grab = nullptr);
    ~KeyboardManager();
    KeyboardManager(const KeyboardManager&) = delete;
    KeyboardManager& operator=(const KeyboardManager&) = delete;

    // A local key event: modifier keys as a modifier change, other keys
    // as a press or release.
    void handleKeyEvent(const KeyEvent& event, bool press);
    // A key press (action 0) or release (action 2).
    void handleKeyDownUp(const KeyEvent& event, uint32_t action);
    // A change of modifier keys: the combination path in control mode,
    // else the one-key path.
    void handleModifierChange(const KeyEvent& event);
    // One modifier key changed (outside control mode).
    void handleModifierKeys(const KeyEvent& event);
    // The modifiers changed (control mode).
    void handleModifierFlags(const KeyEvent& event);
    // Releases every key and modifier sent as pressed.
    void sendDownKeys();

    // The special keys' virtual key, or 0; `extended` tells whether the
    // key is sent with the extended flag.
    static uint32_t isASpecialKey(uint16_t code, bool& extended);
    // The Windows virtual key of a key code, or -1. The punctuation keys
    // depend on the layout (Portuguese or any other).
    int32_t mapMacCodeToWindowsKeyCode(uint16_t code) const;
    static int32_t mapMacCodeToWindowsKeyCode(uint16_t code, bool portugueseLayout);
    static uint32_t actionForKeyCode(uint16_t code, uint64_t flags);

    // Control mode.
    void handleControlModeValue(bool on);
    void handleControlModeChangeRequest();
    // Pause when the window stops being the active one, resume when it is
    // active again.
    void pauseKeyboardControlMode(bool pause);
    bool isControlModeActive() const { return isControlModeActive_; }
    bool isObservingKeyboardInput() const { return observing_; }

    bool unicodeEnabled = true;
    bool isWindowsSession = false;
    bool isCtrlKeyActive() const { return isCtrlKeyActive_; }
    uint32_t MODCounter() const { return MODCounter_; }
    const std::vector<uint16_t>& keyPress() const { return keyPress_; }

private:
    // The combination flags of control mode, in the order they are sent.
    enum Combination : size_t {
        MODshiftControlAltOrOptionCommand,
        MODshiftControlAltOrOption,
        MODshiftControlCommand,
        MODshiftAltOrOptionCommand,
        MODcontrolAltOrOptionCommand,
        MODcontrolShift,
        MODshiftAltOrOption,
        MODcommandShift,
        MODcontrolAltOrOption,
        MODcontrolCommand,
        MODaltOrOptionCommand,
        MODshift,
        MODcontrol,
        MODAltOrOption,
        MODCommand,
        MODfunction,
        MODcapslock,
        MODnumericPad,
        MODhelp,
        kCombinations
    };

    void keyBoardActionReceived(uint16_t code, uint32_t action);
    void updateModifiersStatus(uint16_t code, uint32_t action);
    void sendModifierFlags();
    void sendModifierFlag(uint16_t code);
    void translateAndSend(const KeyEvent& event, uint32_t action);
    bool startObservingKeyboardInput();
    void stopObservingKeyboardInput();
    static uint32_t unmapped(int32_t virtualKey) {
        return virtualKey < 0 ? kUnmappedKey : static_cast<uint32_t>(virtualKey);
    }

    bool controlModeWasPaused_ = false;
    bool isControlModeActive_ = false;
    bool isCtrlKeyActive_ = false;
    bool isCommandKeyActive_ = false;
    bool isAltKeyActive_ = false;
    bool mod_[kCombinations] = {};
    uint32_t MODCounter_ = 0;
    uint64_t kbMappingMode_;
    KeyboardManagerDelegate* delegate_;
    std::unique_ptr<KeyboardLayout> keyboardLayout_;
    std::unique_ptr<platform::KeyboardGrab> grab_;
    bool observing_ = false;
    std::vector<uint16_t> keyPress_;
    std::vector<uint32_t> modifierFlagsPressed_;
    // What each translated key typed when pressed, sent again as released.
    std::map<uint16_t, std::u16string> typed_;
    // The layout group of the last key, whose punctuation the key map
    // follows.
    uint32_t layoutGroup_ = 0;
};

}  // namespace viewer
