#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace viewer {

// Visual states of a button, as bits so that one entry of a per-state table
// can serve several states (1|2: normal and hovered).
inline constexpr uint64_t kButtonStateNormal = 1;
inline constexpr uint64_t kButtonStateHovered = 2;
inline constexpr uint64_t kButtonStateDisabled = 4;
inline constexpr uint64_t kButtonStateSelected = 8;  // also "pressed"

// A per-state table of one look value (title, colour, image...). Entries
// keep the order in which their masks were first set: a lookup walks them
// in that order and takes the first whose mask covers every bit asked for.
template <typename T>
class StateTable {
public:
    // Setting a mask again replaces its value where it stands.
    void set(uint64_t mask, T value) {
        for (auto& entry : entries_) {
            if (entry.first == mask) {
                entry.second = std::move(value);
                return;
            }
        }
        entries_.emplace_back(mask, std::move(value));
    }
    void remove(uint64_t mask) {
        std::erase_if(entries_, [mask](const auto& entry) { return entry.first == mask; });
    }
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }

    // The value stored under exactly this mask.
    const T* find(uint64_t mask) const {
        for (const auto& entry : entries_) {
            if (entry.first == mask) return &entry.second;
        }
        return nullptr;
    }
    // The first entry whose mask holds every bit of `state`.
    const T* lookup(uint64_t state) const {
        for (const auto& entry : entries_) {
            if ((entry.first & state) == state) return &entry.second;
        }
        return nullptr;
    }
    // The first entry that serves the normal state among others.
    const T* normal() const {
        for (const auto& entry : entries_) {
            if ((entry.first & kButtonStateNormal) != 0) return &entry.second;
        }
        return nullptr;
    }

private:
    std::vector<std::pair<uint64_t, T>> entries_;
};

// How the standard button's state follows the enabled and selected flags
// and the mouse. Every operation answers whether the state changed, so
// the widget knows when to redraw. The mouse never leaves the disabled
// state: a disabled button lets clicks through to the view behind it.
class NoxaButtonBehaviour {
public:
    uint64_t buttonState() const { return buttonState_; }
    bool selected() const { return selected_; }
    bool disabled() const { return disabled_; }
    // The hit test: a disabled button takes no mouse events.
    bool takesMouse() const { return !disabled_; }

    bool setDisabled(bool disabled) {
        disabled_ = disabled;
        return setState(disabled ? kButtonStateDisabled : kButtonStateNormal);
    }
    bool setSelected(bool selected) {
        if (selected == selected_) return false;
        selected_ = selected;
        if (selected) return setState(kButtonStateSelected);
        // Deselecting leaves a hovered button hovered.
        return buttonState_ == kButtonStateSelected ? setState(kButtonStateNormal) : false;
    }
    bool mouseEntered() { return disabled_ ? false : setState(kButtonStateHovered); }
    bool mouseExited() {
        if (disabled_) return false;
        return setState(selected_ ? kButtonStateSelected : kButtonStateNormal);
    }
    bool mousePressed() { return disabled_ ? false : setState(kButtonStateSelected); }
    // After the click was handled; an action that disabled the button
    // keeps it disabled.
    bool mouseReleased() { return disabled_ ? false : setState(kButtonStateNormal); }

private:
    bool setState(uint64_t state) {
        if (state == buttonState_) return false;
        buttonState_ = state;
        return true;
    }

    uint64_t buttonState_ = kButtonStateNormal;
    bool selected_ = false;
    bool disabled_ = false;
};

}  // namespace viewer
