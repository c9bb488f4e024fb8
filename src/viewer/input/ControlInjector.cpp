#include "viewer/input/ControlInjector.h"

#include <array>
#include <utility>

#include "noxautils/log/Log.h"
#include "viewer/input/MacKeyCodes.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Mouse flags of a record.
constexpr uint32_t kMouseMove = 0x0001;
constexpr uint32_t kMouseWheel = 0x0800;
constexpr uint32_t kLeftMask = 0x0006, kLeftDown = 0x0002, kLeftUp = 0x0004;
constexpr uint32_t kRightMask = 0x0018, kRightDown = 0x0008, kRightUp = 0x0010;
constexpr uint32_t kMiddleMask = 0x0060, kMiddleDown = 0x0020, kMiddleUp = 0x0040;
// The largest position of a record's axis.
constexpr int64_t kPositionScale = 65535;

// Windows virtual-key code > Mac key code; where the Portuguese layout
// differs, its code second (-1: no key there).
struct KeyMapping {
    uint8_t windows;
    int16_t mac;
    int16_t portuguese;
};

constexpr KeyMapping same(uint8_t windows, int16_t mac) { return {windows, mac, mac}; }

constexpr KeyMapping kWindowsToMac[] = {
    // Editing and navigation.
    same(8, 51), same(9, 48), same(13, 36), same(20, 57), same(27, 53), same(32, 49), same(33, 116), same(34, 121),
    same(35, 119), same(36, 115), same(37, 123), same(38, 126), same(39, 124), same(40, 125), same(46, 117),
    // Digits.
    same(48, 29), same(49, 18), same(50, 19), same(51, 20), same(52, 21), same(53, 23), same(54, 22), same(55, 26),
    same(56, 28), same(57, 25),
    // Letters.
    same(65, 0), same(66, 11), same(67, 8), same(68, 2), same(69, 14), same(70, 3), same(71, 5), same(72, 4),
    same(73, 34), same(74, 38), same(75, 40), same(76, 37), same(77, 46), same(78, 45), same(79, 31), same(80, 35),
    same(81, 12), same(82, 15), same(83, 1), same(84, 17), same(85, 32), same(86, 9), same(87, 13), same(88, 7),
    same(89, 16), same(90, 6),
    // The Windows keys become Control.
    same(91, 59), same(92, 62),
    // Keypad.
    same(96, 82), same(97, 83), same(98, 84), same(99, 85), same(100, 86), same(101, 87), same(102, 88),
    same(103, 89), same(104, 91), same(105, 92), same(106, 67), same(107, 69), same(109, 78), same(110, 65),
    same(111, 75), same(255, 81),
    // Function keys; F10 has none.
    same(112, 122), same(113, 120), same(114, 99), same(115, 118), same(116, 96), same(117, 97), same(118, 98),
    same(119, 100), same(120, 101), same(122, 103), same(123, 111),
    // Left and right modifiers: Control becomes Command, Alt Option.
    same(160, 56), same(161, 60), same(162, 55), same(163, 54), same(164, 58), same(165, 61),
    // Punctuation.
    {186, 41, 30}, same(187, 24), same(188, 43), {189, 27, 44}, same(190, 47), {191, 44, 39}, {192, 50, 41},
    {219, 33, 27}, same(220, 42), {221, 30, -1}, {222, 39, 33}, {226, 42, 50},
};

constexpr std::array<std::pair<int16_t, int16_t>, 256> buildKeyTable() {
    std::array<std::pair<int16_t, int16_t>, 256> table{};
    for (auto& entry : table) entry = {-1, -1};
    for (const auto& mapping : kWindowsToMac) table[mapping.windows] = {mapping.mac, mapping.portuguese};
    return table;
}

constexpr auto kKeyTable = buildKeyTable();

// The key table turns the remote Control into Command, the key that copies
// and pastes on a Mac, and the Windows keys into Control. On this desktop
// Control does that work and the Windows keys are Super: the two trade
// places on their way to the display.
uint16_t onThisDesktop(uint16_t macCode) {
    switch (macCode) {
    case keys::kCommandKey: return keys::kControlKey;
    case keys::kRightCommand: return keys::kRightControl;
    case keys::kControlKey: return keys::kCommandKey;
    case keys::kRightControl: return keys::kRightCommand;
    default: return macCode;
    }
}

// A button state from its down and up flags; other combinations keep it.
void updateButton(uint32_t flags, uint32_t mask, uint32_t down, uint32_t up, bool& state) {
    const uint32_t bits = flags & mask;
    if (bits == down) state = true;
    if (bits == up) state = false;
}

}  // namespace

ControlInjector::ControlInjector(std::shared_ptr<platform::InputInjector> injector,
                                 std::function<bool()> portugueseLayout)
    : injector_(std::move(injector)), portugueseLayout_(std::move(portugueseLayout)) {}

int ControlInjector::MapWindowsKeyCodeToMacCode(uint32_t virtualKey, bool portuguese) {
    if (virtualKey >= kKeyTable.size()) return -1;
    const auto& [mac, portugueseMac] = kKeyTable[virtualKey];
    return portuguese ? portugueseMac : mac;
}

void ControlInjector::setControlAllowed(bool allowed) {
    allowed_ = allowed;
    if (allowed && !isAvailable()) {
        log::warning("ControlInjector - the remote user's input cannot be posted on this display (no X11 display, "
                     "or a Wayland session)");
    }
}

void ControlInjector::setSharedScreen(SharedScreen screen) {
    std::lock_guard lock(mutex_);
    screen_ = screen;
}

void ControlInjector::ProcessControlPacket(noxa::ByteView payload) {
    try {
        const auto records = reader_.ProcessControlPacket(payload);
        // Checked records advance the counter either way; only sharing with
        // control lets them act on this computer.
        if (records.empty() || !allowed_ || !isAvailable()) return;
        for (const auto& record : records) {
            try {
                switch (record.kind) {
                case ControlRecord::kKey:
                    injectKey(record);
                    break;
                case ControlRecord::kCapsLockState:
                    isCaps = record.value == ControlRecord::kCapsLockOn;
                    injectCapsState(isCaps);
                    break;
                case ControlRecord::kMouse:
                    injectMouse(record);
                    break;
                default:
                    break;
                }
            } catch (const std::exception& e) {
                log::error("Exception - {}", e.what());
            }
        }
    } catch (const std::exception& e) {
        log::error("Exception in ProcessControlPacket - {}", e.what());
    }
}

void ControlInjector::postMacKey(uint16_t macCode, bool pressed) {
    if (const auto x11 = keys::x11KeycodeForMac(onThisDesktop(macCode))) injector_->postKey(*x11, pressed);
}

void ControlInjector::injectCapsState(bool on) {
    // An X11 caps-lock key toggles the lock on its press: the state the
    // record names is reached by one press and release when it differs from
    // the one last set here.
    if (on == injectedCaps_) return;
    injectedCaps_ = on;
    postMacKey(keys::kCapsLockKey, true);
    postMacKey(keys::kCapsLockKey, false);
}

void ControlInjector::injectKey(const ControlRecord& record) {
    const uint32_t virtualKey = record.value & 0xFFFF;
    const bool pressed = (record.flags & ControlRecord::kKeyUp) == 0;
    const bool portuguese = portugueseLayout_ && portugueseLayout_();
    const int mac = MapWindowsKeyCodeToMacCode(virtualKey, portuguese);
    if (mac < 0) return;
    switch (mac) {
    case keys::kCommandKey:
        ctrlDown = pressed;
        postMacKey(keys::kCommandKey, pressed);
        break;
    case keys::kCapsLockKey:
        // Every record carries the current state; it flips on every second
        // one, the release of a press and release.
        if (firstCaps) {
            isCaps = !isCaps;
            firstCaps = false;
        } else {
            firstCaps = true;
        }
        injectCapsState(isCaps);
        break;
    case keys::kOptionKey:
    case keys::kRightOption:
        // The remote Control and Alt (AltGr) act as Option alone.
        if (ctrlDown) postMacKey(keys::kCommandKey, false);
        postMacKey(uint16_t(mac), pressed);
        break;
    default:
        postMacKey(uint16_t(mac), pressed);
        break;
    }
}

void ControlInjector::injectMouse(const ControlRecord& record) {
    if (record.flags & kMouseWheel) {
        const int32_t amount = int32_t(record.data) < 0 ? -kWheelStep : kWheelStep;
        injector_->postWheel(amount);
    }
    if (record.flags & kMouseMove) {
        SharedScreen screen;
        {
            std::lock_guard lock(mutex_);
            screen = screen_;
        }
        const int64_t x = record.value & 0xFFFF;
        const int64_t y = record.value >> 16;
        const auto px = int32_t(screen.offsetX + x * screen.width / kPositionScale);
        const auto py = int32_t(screen.offsetY + y * screen.height / kPositionScale);
        updateButton(record.flags, kLeftMask, kLeftDown, kLeftUp, MouseLeftButtonDown);
        updateButton(record.flags, kRightMask, kRightDown, kRightUp, MouseRightButtonDown);
        updateButton(record.flags, kMiddleMask, kMiddleDown, kMiddleUp, MouseMiddleButtonDown);
        injector_->postMouse(px, py, MouseLeftButtonDown, MouseRightButtonDown, MouseMiddleButtonDown);
    }
}

}  // namespace viewer
