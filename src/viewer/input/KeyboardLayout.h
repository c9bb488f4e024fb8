#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/KeyboardLayoutNames.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace viewer {

// One keyboard layout with its own translation state: turns an X11 key
// code and a set of held modifiers into the characters the layout types,
// composing dead keys with the locale's compose table. Each object keeps
// its own pending dead key, so two session windows do not share one.
//
// Threads: one thread at a time (the main thread).
class KeyboardLayout {
public:
    // The layout's names; empty names take xkbcommon's defaults (the
    // XKB_DEFAULT_* variables, then "us").
    using Names = platform::KeyboardLayoutNames;

    // Modifier bits of a translation.
    static constexpr uint32_t kCommand = 1;
    static constexpr uint32_t kShift = 2;
    static constexpr uint32_t kOption = 8;
    static constexpr uint32_t kControl = 16;

    // Nothing when the layout cannot be built. `locale` names the compose
    // table ("en_US.UTF-8"); empty: the process's character locale. Without
    // a compose table dead keys type nothing.
    static std::unique_ptr<KeyboardLayout> create(const Names& names, const std::string& locale = {});
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // The UTF-16 units that a press of the key types with `modifiers` held
    // (Option is the layout's third level, as on the keyboards the keys
    // are modelled on), in the layout `group` of a keymap with several.
    // Empty while a dead key waits for its second key.
    std::u16string translate(uint32_t x11Keycode, uint32_t modifiers, uint32_t group = 0);

    // A layout's name, e.g. "English (US)", "Portuguese".
    std::string name(uint32_t group = 0) const;

private:
    KeyboardLayout() = default;

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    xkb_compose_table* composeTable_ = nullptr;
    xkb_compose_state* compose_ = nullptr;
    uint32_t shiftMask_ = 0;
    uint32_t controlMask_ = 0;
    uint32_t logoMask_ = 0;
    uint32_t levelThreeMask_ = 0;
    uint32_t numLockMask_ = 0;
};

}  // namespace viewer
