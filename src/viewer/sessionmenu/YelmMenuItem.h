#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "viewer/sessionmenu/YelmMenuItemModel.h"

namespace viewer {

// Modifier keys of a menu shortcut. "Command" is Ctrl+Alt on this system
// (plain Ctrl combinations belong to the remote computer), "Option" is Meta.
enum YelmKeyModifier : uint32_t {
    kYelmKeyCommand = 1u << 0,
    kYelmKeyShift = 1u << 1,
    kYelmKeyOption = 1u << 2,
};

// One drop-down menu entry of the top bar, toolkit-free: the menu window
// turns it into its own item, with `tag` as the value it reports when
// chosen. Built from a model, whose class gives the texts.
//
// Threads: main thread only.
class YelmMenuItem {
public:
    // Title and key equivalent from the model's class, the code as tag, the
    // modifiers of the code, checked when the model is selected; the item
    // starts not connected and so disabled.
    static YelmMenuItem itemWithModel(std::shared_ptr<YelmMenuItemModel> model, const LanguageLookup& lookup);

    // Command and Option for the remote-command and clipboard entries,
    // Command and Shift for secure notes, auto-hide bars and the start tabs,
    // Command alone for every other code.
    static uint32_t keyEquivalentModifierMaskForType(int64_t type);

    // The shortcut as "Ctrl+Alt+Shift+Meta+KEY" text (the form Qt's key
    // sequences read); "" without a key equivalent. An upper-case letter
    // implies Shift, as it does for the menus this bar was first drawn for,
    // so "L" with Command is Ctrl+Alt+Shift+L.
    static std::string shortcutText(const std::string& keyEquivalent, uint32_t modifiers);

    // On a different model: stores it and updates the enabled state.
    void setModel(std::shared_ptr<YelmMenuItemModel> model);
    // On a change: stores the flag, passes it to the model and updates the
    // enabled state.
    void setConnected(bool connected);
    // Enabled when the model is enabled and the item connected.
    void updateState();

    bool isConnected() const { return connected_; }
    const std::shared_ptr<YelmMenuItemModel>& model() const { return model_; }

    const std::string& title() const { return title_; }
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    uint32_t modifierMask() const { return modifierMask_; }
    std::string shortcut() const { return shortcutText(keyEquivalent_, modifierMask_); }
    int64_t tag() const { return tag_; }
    bool isChecked() const { return checked_; }
    bool isEnabled() const { return enabled_; }

private:
    bool connected_ = false;
    std::shared_ptr<YelmMenuItemModel> model_;
    std::string title_;
    std::string keyEquivalent_;
    uint32_t modifierMask_ = kYelmKeyCommand;
    int64_t tag_ = 0;
    bool checked_ = false;
    bool enabled_ = false;
};

}  // namespace viewer
