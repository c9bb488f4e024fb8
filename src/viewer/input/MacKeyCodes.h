#pragma once

#include <cstdint>
#include <optional>

namespace viewer::keys {

// The keyboard translation works in the key-code and modifier-flag space of
// the Mac keyboard the product was first written for: its tables (special
// keys, the Mac-to-Windows map) are kept in that space as they are, and the
// local X11 key codes are mapped into it once, at the edge.

// Modifier flag bits of a key event.
constexpr uint64_t kNoModifiers = 0x100;  // set on every event, nothing else held
constexpr uint64_t kLeftOptionDevice = 0x20;
constexpr uint64_t kRightOptionDevice = 0x40;
constexpr uint64_t kCapsLock = 0x10000;
constexpr uint64_t kShift = 0x20000;
constexpr uint64_t kControl = 0x40000;
constexpr uint64_t kOption = 0x80000;
constexpr uint64_t kCommand = 0x100000;
constexpr uint64_t kNumericPad = 0x200000;
constexpr uint64_t kHelp = 0x400000;
constexpr uint64_t kFunction = 0x800000;

// Key codes named by the translation's rules.
constexpr uint16_t kRightCommand = 54;
constexpr uint16_t kCommandKey = 55;
constexpr uint16_t kShiftKey = 56;
constexpr uint16_t kCapsLockKey = 57;
constexpr uint16_t kOptionKey = 58;
constexpr uint16_t kControlKey = 59;
constexpr uint16_t kRightShift = 60;
constexpr uint16_t kRightOption = 61;
constexpr uint16_t kRightControl = 62;
constexpr uint16_t kFunctionKey = 63;

// Whether the code is one of the modifier keys 54..63, which report a
// change of modifier flags rather than a key press.
constexpr bool isModifierKey(uint16_t code) {
    return code >= kRightCommand && code <= kFunctionKey;
}

// The key code for an X11 key code (the evdev code plus 8, as a key
// event's native scan code gives it on X11); nothing for keys the Mac
// keyboard does not have.
std::optional<uint16_t> macKeyCodeForX11(uint32_t x11Keycode);
// The reverse: the X11 key code of a Mac key code, nothing when no local
// key gives it.
std::optional<uint32_t> x11KeycodeForMac(uint16_t macCode);

}  // namespace viewer::keys
