/*
 * Turns local X11 key events into the Windows virtual-key, Unicode-key and caps-lock commands that
 * the delegate sends on, and switches the keyboard grab that control mode needs. LocalKeyboard
 * maps an X11 keycode to a Mac key code and builds a KeyEvent whose modifier flags come from
 * held-modifier tracking or from the toolkit's report. KeyboardManager routes each event.
 * Modifiers go either through flag-combination handling (control mode with the grab held) or
 * through per-key press and release tracking. Other keys are sent as special keys, as plain
 * virtual keys, or as text translated through the KeyboardLayout.
 */
#include "viewer/input/KeyboardManager.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <initializer_list>

#include "noxautils/log/Log.h"
#include "viewer/input/ControlRecords.h"

namespace viewer {

namespace log = noxa::log;
using namespace keys;

namespace {

// Mode 1 exchanges Command and Control, left and right.
uint16_t exchangeCommandControl(uint16_t code) {
    switch (code) {
    case kRightCommand:
        return kRightControl;
    case kRightControl:
        return kRightCommand;
    case kCommandKey:
        return kControlKey;
    case kControlKey:
        return kCommandKey;
    default:
        return code;
    }
}

// True only when every bit of `bits` is set, so a combination mask matches only when all of its
// modifiers are present.
bool allOf(uint64_t flags, uint64_t bits) {
    return (flags & bits) == bits;
}

}  // namespace

// ---------------------------------------------------------------------------
// KeyEvent, LocalKeyboard

uint16_t KeyEvent::keyCodeForMode(uint64_t mode) const {
    // Only kMacMode changes the code; every other mode returns it unchanged.
    return mode == KeyboardManager::kMacMode ? exchangeCommandControl(keyCode) : keyCode;
}

uint64_t KeyEvent::modifierFlagsForMode(uint64_t mode) const {
    if (mode != KeyboardManager::kMacMode) return modifierFlags;
    // Swaps the Control and Command bits and keeps every other flag. With both held, both stay
    // set.
    uint64_t flags = modifierFlags & ~(kControl | kCommand);
    if (modifierFlags & kControl) flags |= kCommand;
    if (modifierFlags & kCommand) flags |= kControl;
    return flags;
}

bool LocalKeyboard::held(uint16_t code) const {
    const auto it = held_.find(code);
    // A code that has never been seen counts as not held.
    return it != held_.end() && it->second;
}

std::optional<KeyEvent> LocalKeyboard::keyEvent(uint32_t x11Keycode, bool press, const Reported& reported) {
    const std::optional<uint16_t> code = macKeyCodeForX11(x11Keycode);
    // An X11 keycode with no Mac equivalent produces no event at all.
    if (!code) return std::nullopt;
    bool capsLock = reported.capsLock;
    if (*code == kCapsLockKey) {
        // One event per toggle, carrying the state after it.
        if (!press) return std::nullopt;
        // The reported state is the one from before this press, so the event carries its inverse.
        capsLock = !capsLock;
    } else if (isModifierKey(*code)) {
        // Only modifier keys are tracked. Caps lock is excluded because it goes by the reported
        // state.
        held_[*code] = press;
    }

    KeyEvent event;
    event.keyCode = *code;
    event.x11Keycode = x11Keycode;
    event.layoutGroup = reported.layoutGroup;
    uint64_t flags = kNoModifiers;
    if (capsLock) flags |= kCapsLock;
    if (isModifierKey(*code)) {
        // The toolkit reports the modifiers as they were before this event;
        // the keys' own events make the flags right for the key that changed.
        if (held(kShiftKey) || held(kRightShift)) flags |= kShift;
        if (held(kControlKey) || held(kRightControl)) flags |= kControl;
        if (held(kCommandKey) || held(kRightCommand)) flags |= kCommand;
        if (held(kOptionKey) || held(kRightOption)) flags |= kOption;
    } else {
        // Any other key goes by what the toolkit reports: a modifier whose
        // release went to another window (Alt+Tab) must not stick, and one
        // held since before the window had the keyboard must count.
        if (reported.shift) flags |= kShift;
        if (reported.control) flags |= kControl;
        if (reported.meta) flags |= kCommand;
        if (reported.alt) flags |= kOption;
    }
    if (flags & kOption) {
        // The side, where our own events tell it; the left one otherwise.
        if (held(kOptionKey) || !held(kRightOption)) flags |= kLeftOptionDevice;
        if (held(kRightOption)) flags |= kRightOptionDevice;
    }
    event.modifierFlags = flags;
    return event;
}

// ---------------------------------------------------------------------------
// KeyboardManager

KeyboardManager::KeyboardManager(KeyboardManagerDelegate* delegate, bool controlMode, uint64_t mappingMode,
                                 bool windowsSession, std::unique_ptr<KeyboardLayout> layout,
                                 std::unique_ptr<platform::KeyboardGrab> grab)
    : isWindowsSession(windowsSession),
      isControlModeActive_(controlMode),
      kbMappingMode_(mappingMode),
      delegate_(delegate),
      keyboardLayout_(std::move(layout)),
      grab_(std::move(grab)) {
    // The constructor takes the same path as a later toggle, so the grab is attempted and the
    // delegate is told the outcome at once.
    handleControlModeValue(controlMode);
}

KeyboardManager::~KeyboardManager() {
    // The delegate may be going away with the manager: only the keyboard
    // is given back.
    if (grab_ && observing_) grab_->release();
}

// Keys with a nonzero result here skip translation: the result is sent as the virtual-key code,
// with `extended` set for some of them. A result of 0 means the key is not special. Several Mac
// codes share one result.
uint32_t KeyboardManager::isASpecialKey(uint16_t code, bool& extended) {
    extended = false;
    switch (code) {
    case 36:
    case 76:
        return 13;
    case 48:
        return 9;
    case 49:
        return 32;
    case 51:
        return 8;
    case 53:
        return 27;
    case 55:
    case 62:
        return 91;
    case 58:
        return 164;
    case 59:
        return 162;
    case 115:
        extended = true;
        return 36;
    case 116:
        extended = true;
        return 33;
    case 119:
        extended = true;
        return 35;
    case 121:
        extended = true;
        return 34;
    case 117:
        return 46;
    case 123:
        extended = true;
        return 37;
    case 124:
        extended = true;
        return 39;
    case 125:
        extended = true;
        return 40;
    case 126:
        extended = true;
        return 38;
    case 122:
        return 112;
    case 120:
        return 113;
    case 99:
        return 114;
    case 118:
        return 115;
    case 96:
        return 116;
    case 97:
        return 117;
    case 98:
        return 118;
    case 100:
        return 119;
    case 101:
        return 120;
    case 109:
    case 103:
        return 122;
    case 111:
        return 123;
    case 105:
    case 107:
    case 113:
    case 114:
        return 70;
    default:
        return 0;
    }
}

int32_t KeyboardManager::mapMacCodeToWindowsKeyCode(uint16_t code) const {
    // The mapping is chosen by the name of the layout group of the last key event, compared
    // exactly with "Portuguese". Without a layout, the other mapping applies.
    return mapMacCodeToWindowsKeyCode(code, keyboardLayout_ && keyboardLayout_->name(layoutGroup_) == "Portuguese");
}

// Any code not listed returns -1. `sendModifierFlag` checks for a negative result.
int32_t KeyboardManager::mapMacCodeToWindowsKeyCode(uint16_t code, bool portugueseLayout) {
    switch (code) {
    // Letters.
    case 0: return 65;
    case 1: return 83;
    case 2: return 68;
    case 3: return 70;
    case 4: return 72;
    case 5: return 71;
    case 6: return 90;
    case 7: return 88;
    case 8: return 67;
    case 9: return 86;
    case 11: return 66;
    case 12: return 81;
    case 13: return 87;
    case 14: return 69;
    case 15: return 82;
    case 16: return 89;
    case 17: return 84;
    case 31: return 79;
    case 32: return 85;
    case 34: return 73;
    case 35: return 80;
    case 37: return 76;
    case 38: return 74;
    case 40: return 75;
    case 45: return 78;
    case 46: return 77;
    // Digits and equals.
    case 18: return 49;
    case 19: return 50;
    case 20: return 51;
    case 21: return 52;
    case 22: return 54;
    case 23: return 53;
    case 25: return 57;
    case 26: return 55;
    case 28: return 56;
    case 29: return 48;
    case 24: return 187;
    // Editing and navigation.
    case 36: case 52: case 76: return 13;
    case 48: return 9;
    case 49: return 32;
    case 51: return 8;
    case 53: return 27;
    case 115: return 36;
    case 116: return 33;
    case 117: return 46;
    case 119: return 35;
    case 121: return 34;
    case 123: return 37;
    case 124: return 39;
    case 125: return 40;
    case 126: return 38;
    // Modifiers.
    case 55: case 62: return 91;
    case 56: return 160;
    case 60: return 161;
    case 58: return 164;
    case 59: return 162;
    // Keypad.
    case 65: return 110;
    case 67: return 106;
    case 69: return 107;
    case 71: return 70;
    case 75: return 111;
    case 78: return 109;
    case 81: return 255;
    case 82: return 96;
    case 83: return 97;
    case 84: return 98;
    case 85: return 99;
    case 86: return 100;
    case 87: return 101;
    case 88: return 102;
    case 89: return 103;
    case 91: return 104;
    case 92: return 105;
    // Function keys.
    case 122: return 112;
    case 120: return 113;
    case 99: return 114;
    case 118: return 115;
    case 96: return 116;
    case 97: return 117;
    case 98: return 118;
    case 100: return 119;
    case 101: return 120;
    case 109: case 103: return 122;
    case 111: return 123;
    case 105: case 107: case 113: case 114: return 70;
    // Punctuation, by layout.
    case 27: return portugueseLayout ? 219 : 189;
    case 30: return portugueseLayout ? 186 : 221;
    case 33: return portugueseLayout ? 222 : 219;
    case 39: return portugueseLayout ? 191 : 222;
    case 41: return portugueseLayout ? 192 : 186;
    case 42: return 220;
    case 43: return 188;
    case 44: return portugueseLayout ? 189 : 191;
    case 47: return 190;
    case 50: return portugueseLayout ? 226 : 192;
    default: return -1;
    }
}

// A modifier key counts as pressed when its flag is set in the flags after the event, and as
// released otherwise. Left and right keys share one flag, and any code not listed counts as
// released.
uint32_t KeyboardManager::actionForKeyCode(uint16_t code, uint64_t flags) {
    uint64_t bit = 0;
    switch (code) {
    case 54: case 55: bit = kCommand; break;
    case 56: case 60: bit = kShift; break;
    case 58: case 61: bit = kOption; break;
    case 59: case 62: bit = kControl; break;
    default: return kRelease;
    }
    return (flags & bit) ? kPress : kRelease;
}

void KeyboardManager::keyBoardActionReceived(uint16_t code, uint32_t action) {
    // Every delegate call in this file is skipped when the delegate is null.
    if (delegate_) delegate_->hasNewKeyboardEventAvailableWithCommand(action, unmapped(mapMacCodeToWindowsKeyCode(code)));
}

void KeyboardManager::handleKeyEvent(const KeyEvent& event, bool press) {
    // Modifier keys never produce text; they only change the modifier state.
    if (isModifierKey(event.keyCode)) {
        handleModifierChange(event);
    } else {
        handleKeyDownUp(event, press ? kPress : kRelease);
    }
}

void KeyboardManager::handleKeyDownUp(const KeyEvent& event, uint32_t action) {
    // Recorded first so that the Portuguese check in `mapMacCodeToWindowsKeyCode` uses this key's
    // layout group.
    layoutGroup_ = event.layoutGroup;
    const uint16_t code = event.keyCodeForMode(kbMappingMode_);
    bool extended = false;
    // Special keys are sent before any modifier or Unicode test, with the extended flag added when
    // it is set.
    if (const uint32_t special = isASpecialKey(code, extended); special != 0) {
        if (delegate_) {
            delegate_->hasNewKeyboardEventAvailableWithCommand(action | (extended ? ControlRecord::kKeyExtended : 0u),
                                                              special);
        }
        return;
    }
    // In control mode, a combination that includes Control or Command sends the raw virtual key,
    // so shortcuts reach the other side instead of text.
    if (MODCounter_ != 0 && (mod_[MODcontrol] || mod_[MODCommand])) {
        keyBoardActionReceived(code, action);
        return;
    }
    // Raw keys are also sent when Unicode is off, or while Command is active. The same happens
    // when exactly one of Control and Alt is active, or when Option is marked in control mode.
    // Control and Alt together, as set by the right Option key, still reach translation.
    if (!unicodeEnabled || (isCtrlKeyActive_ != isAltKeyActive_) || mod_[MODAltOrOption] || isCommandKeyActive_) {
        keyBoardActionReceived(code, action);
        return;
    }
    translateAndSend(event, action);
}

// Each press is translated once and its units are stored; the matching release sends the same
// units with the release action.
void KeyboardManager::translateAndSend(const KeyEvent& event, uint32_t action) {
    std::u16string units;
    if (action == kRelease) {
        // A release types what its press typed; a dead key's release, or
        // one whose press was not translated, types nothing.
        const auto it = typed_.find(event.keyCode);
        if (it == typed_.end()) return;
        units = std::move(it->second);
        typed_.erase(it);
    } else {
        // A new press drops any text left over from an earlier press of the same key, so it cannot
        // be sent with this press's release.
        typed_.erase(event.keyCode);
        if (!keyboardLayout_) {
            log::error("KeyboardManager::handleKeyDownUp - Failed to translate key: {}", -1);
            return;
        }
        // The event's own flags, not the mode-exchanged ones; caps lock is
        // applied below.
        const uint64_t flags = event.modifierFlags;
        uint32_t modifiers = 0;
        if (flags & kCommand) modifiers |= KeyboardLayout::kCommand;
        if (flags & kShift) modifiers |= KeyboardLayout::kShift;
        if (flags & kOption) modifiers |= KeyboardLayout::kOption;
        if (flags & kControl) modifiers |= KeyboardLayout::kControl;
        units = keyboardLayout_->translate(event.x11Keycode, modifiers, event.layoutGroup);
        // Empty text means a dead key is pending or the key types nothing. Nothing is stored, so
        // its release sends nothing either.
        if (units.empty()) return;
        // Caps lock uppercases only when Shift is not held. Units whose uppercase lies beyond
        // 0xFFFF are left as they are. Example: with caps lock, 'a' becomes 'A'.
        if ((flags & kCapsLock) && !(flags & kShift)) {
            for (char16_t& unit : units) {
                const UChar32 upper = u_toupper(unit);
                if (upper <= 0xFFFF) unit = static_cast<char16_t>(upper);
            }
        }
        // Stored by Mac key code so that the release repeats exactly these units.
        typed_[event.keyCode] = units;
    }
    if (!delegate_) return;
    // Each UTF-16 unit becomes its own Unicode-key record, so a surrogate pair gives two records
    // with the same action.
    for (const char16_t unit : units) {
        delegate_->hasNewKeyboardEventAvailableWithCommand(action | ControlRecord::kKeyUnicode,
                                                          ControlRecord::kUnicodeKey, unit);
    }
}

void KeyboardManager::handleModifierChange(const KeyEvent& event) {
    // Flag combinations are used only while control mode is on and the grab is held; otherwise
    // each modifier key is tracked on its own.
    if (isControlModeActive_ && observing_) {
        handleModifierFlags(event);
    } else {
        handleModifierKeys(event);
    }
}

// The per-key path: the code and the flags are both exchanged for the mapping mode before the
// press or release is decided.
void KeyboardManager::handleModifierKeys(const KeyEvent& event) {
    const uint16_t code = event.keyCodeForMode(kbMappingMode_);
    const uint64_t flags = event.modifierFlagsForMode(kbMappingMode_);
    const uint32_t action = actionForKeyCode(code, flags);

    // On a Windows session the right Option key is swallowed entirely when Unicode is on.
    // Otherwise it presses or releases both Control and Alt together.
    if (code == kRightOption && isWindowsSession) {
        if (unicodeEnabled) return;
        // Without a delegate the key is still recorded as an ordinary modifier.
        if (!delegate_) {
            updateModifiersStatus(code, action);
            return;
        }
        if (action == kPress) {
            if (std::find(keyPress_.begin(), keyPress_.end(), code) == keyPress_.end()) keyPress_.push_back(code);
        } else {
            std::erase(keyPress_, code);
        }
        // The right Option key acts as Windows AltGr (Control+Alt).
        isCtrlKeyActive_ = isAltKeyActive_ = action == kPress;
        delegate_->hasNewKeyboardEventAvailableWithCommand(action, 162);
        delegate_->hasNewKeyboardEventAvailableWithCommand(action, 164);
        return;
    }
    if (code == kCapsLockKey) {
        // Caps lock reports its new state rather than a key press. The flag comes from the event,
        // which already carries the state after the toggle.
        if (delegate_) delegate_->didCapslockStatusChange((flags & kCapsLock) ? 1 : 0);
        return;
    }
    updateModifiersStatus(code, action);
}

void KeyboardManager::updateModifiersStatus(uint16_t code, uint32_t action) {
    // `keyPress_` holds each pressed code once, in press order, so that `sendDownKeys` can release
    // exactly the keys still down.
    if (action == kPress) {
        if (std::find(keyPress_.begin(), keyPress_.end(), code) == keyPress_.end()) keyPress_.push_back(code);
    } else {
        std::erase(keyPress_, code);
    }
    const bool pressed = action == kPress;
    if (code == kRightCommand || code == kCommandKey) isCommandKeyActive_ = pressed;
    // Only the left Option sets the Alt state here. On a Windows session the right one takes the
    // path above, and on other sessions it leaves the Alt state unchanged.
    if (code == kOptionKey) isAltKeyActive_ = pressed;
    if (code == kControlKey || code == kRightControl) isCtrlKeyActive_ = pressed;
    keyBoardActionReceived(code, action);
}

// Every modifier change rebuilds the whole modifier state from this event's flags alone.
void KeyboardManager::handleModifierFlags(const KeyEvent& event) {
    const uint64_t flags = event.modifierFlagsForMode(kbMappingMode_);
    // Caps lock marked by the previous event, followed by an event with no modifiers at all,
    // reports caps lock off.
    if (mod_[MODcapslock] && flags == kNoModifiers && delegate_) delegate_->didCapslockStatusChange(0);
    // All keys pressed for the previous state are released before the new state is built.
    sendDownKeys();
    MODCounter_ = 0;
    std::fill(std::begin(mod_), std::end(mod_), false);

    // MODCounter_ keeps the largest count of any combination matched. A single modifier sets it to
    // 1 only when no combination of two or more modifiers matched.
    const auto combination = [&](uint64_t bits, Combination flag, uint32_t counter) {
        if (!allOf(flags, bits)) return;
        mod_[flag] = true;
        if (MODCounter_ <= counter) MODCounter_ = counter;
    };
    const auto single = [&](uint64_t bits, Combination flag) {
        if (!allOf(flags, bits)) return false;
        mod_[flag] = true;
        if (MODCounter_ < 2) MODCounter_ = 1;
        return true;
    };
    // The masks are tested from widest to narrowest, and every one contained in the flags is
    // marked, so several entries can be set at once.
    combination(0x1E0020, MODshiftControlAltOrOptionCommand, 4);
    combination(0xE0020, MODshiftControlAltOrOption, 3);
    combination(0x160000, MODshiftControlCommand, 3);
    combination(0x1C0020, MODcontrolAltOrOptionCommand, 3);
    combination(0x1A0020, MODshiftAltOrOptionCommand, 3);
    combination(0x60000, MODcontrolShift, 2);
    combination(0xA0020, MODshiftAltOrOption, 2);
    combination(0x120000, MODcommandShift, 2);
    combination(0xC0020, MODcontrolAltOrOption, 2);
    combination(0x140000, MODcontrolCommand, 2);
    combination(0x180020, MODaltOrOptionCommand, 2);
    if (single(kCapsLock, MODcapslock) && delegate_) delegate_->didCapslockStatusChange(1);
    single(kShift, MODshift);
    single(kControl, MODcontrol);
    // Option is marked only when the left-device bit is set too, so right Option alone does not
    // mark it.
    single(kOption | kLeftOptionDevice, MODAltOrOption);
    single(kCommand, MODCommand);
    single(kNumericPad, MODnumericPad);
    single(kHelp, MODhelp);
    single(kFunction, MODfunction);
    sendModifierFlags();
}

void KeyboardManager::sendModifierFlags() {
    using Keys = std::initializer_list<uint16_t>;
    // Each marked entry presses every one of its keys. `sendModifierFlag` remembers each virtual
    // key it sends, for release on the next change.
    const auto press = [&](Combination flag, Keys codes) {
        if (!mod_[flag]) return;
        for (const uint16_t code : codes) sendModifierFlag(code);
    };
    press(MODshiftControlAltOrOptionCommand, {kShiftKey, kControlKey, kOptionKey, kCommandKey});
    press(MODshiftControlAltOrOption, {kShiftKey, kControlKey, kOptionKey});
    press(MODshiftControlCommand, {kShiftKey, kControlKey, kCommandKey});
    press(MODshiftAltOrOptionCommand, {kShiftKey, kOptionKey, kCommandKey});
    press(MODcontrolAltOrOptionCommand, {kControlKey, kOptionKey, kCommandKey});
    press(MODcontrolShift, {kControlKey, kShiftKey});
    press(MODshiftAltOrOption, {kShiftKey, kOptionKey});
    press(MODcommandShift, {kCommandKey, kShiftKey});
    press(MODcontrolAltOrOption, {kControlKey, kOptionKey});
    press(MODcontrolCommand, {kControlKey, kCommandKey});
    press(MODaltOrOptionCommand, {kOptionKey, kCommandKey});
    press(MODshift, {kShiftKey});
    press(MODcontrol, {kControlKey});
    press(MODAltOrOption, {kOptionKey});
    press(MODCommand, {kCommandKey});
    // The numeric-pad and help flags are marked above but press nothing here.
    if (mod_[MODfunction]) {
        log::info("KeyboardManager::sendModifierFlags - There is no alternative");
        sendModifierFlag(kFunctionKey);
    }
}

void KeyboardManager::sendModifierFlag(uint16_t code) {
    const int32_t virtualKey = mapMacCodeToWindowsKeyCode(code);
    // A code without a Windows mapping is neither sent nor remembered, so nothing is released for
    // it later.
    if (virtualKey < 0) {
        log::info("KeyboardManager::sendModifierFlag - keycode mapping to windows keycodes failed");
        return;
    }
    if (delegate_) delegate_->hasNewKeyboardEventAvailableWithCommand(kPress, static_cast<uint32_t>(virtualKey));
    modifierFlagsPressed_.push_back(static_cast<uint32_t>(virtualKey));
}

void KeyboardManager::sendDownKeys() {
    // Release order: first the keys pressed for flag combinations, then the keys tracked per
    // press. After that all three active states are cleared.
    for (const uint32_t virtualKey : modifierFlagsPressed_) {
        if (delegate_) delegate_->hasNewKeyboardEventAvailableWithCommand(kRelease, virtualKey);
    }
    modifierFlagsPressed_.clear();
    for (const uint16_t code : keyPress_) keyBoardActionReceived(code, kRelease);
    isCommandKeyActive_ = isCtrlKeyActive_ = isAltKeyActive_ = false;
    keyPress_.clear();
}

// ---------------------------------------------------------------------------
// Control mode

void KeyboardManager::handleControlModeValue(bool on) {
    if (!on) {
        isControlModeActive_ = false;
        stopObservingKeyboardInput();
    } else if (startObservingKeyboardInput()) {
        isControlModeActive_ = true;
    } else {
        if (delegate_) delegate_->didStartKeyboardControlFailed();
        isControlModeActive_ = false;
        stopObservingKeyboardInput();
    }
    // The delegate hears the mode more than once per toggle: the start or stop path reports first,
    // then this call gives the final state.
    if (delegate_) delegate_->didKeyboardControlModeChanged(isControlModeActive_);
}

void KeyboardManager::handleControlModeChangeRequest() {
    handleControlModeValue(!isControlModeActive_);
}

bool KeyboardManager::startObservingKeyboardInput() {
    // Without a grab object control mode can never start.
    if (!grab_ || !grab_->grab()) {
        log::info("KeyboardManager::startObservingKeyboardInput - the keyboard cannot be grabbed");
        return false;
    }
    observing_ = true;
    if (delegate_) delegate_->didKeyboardControlModeChanged(isControlModeActive_);
    return true;
}

void KeyboardManager::stopObservingKeyboardInput() {
    if (observing_) {
        // The keyboard is released only while it is held, so stopping twice gives it back only
        // once.
        grab_->release();
        observing_ = false;
    }
    if (delegate_) delegate_->didKeyboardControlModeChanged(false);
}

void KeyboardManager::pauseKeyboardControlMode(bool pause) {
    // Pausing is remembered only when the keyboard was being observed. `isControlModeActive_` is
    // left unchanged in both directions. On unpause `controlModeWasPaused_` is cleared whether or
    // not the grab succeeds.
    if (pause && observing_) {
        stopObservingKeyboardInput();
        controlModeWasPaused_ = true;
        log::info("KeyboardManager::pauseKeyboardControlMode - Control mode was paused");
    } else if (!pause && controlModeWasPaused_) {
        startObservingKeyboardInput();
        controlModeWasPaused_ = false;
        log::info("KeyboardManager::pauseKeyboardControlMode - Control mode was unpaused");
    }
}

}  // namespace viewer
