/*
 * Builds a toolkit-free menu entry from a model. Title, key equivalent, tag, modifier mask and
 * checked state are copied once, at creation. The enabled state is recomputed whenever the model
 * or the connected flag changes, and needs both an enabled model and a connection. shortcutText
 * turns a key equivalent and modifier mask into text.
 */
#include "viewer/sessionmenu/YelmMenuItem.h"

namespace viewer {

YelmMenuItem YelmMenuItem::itemWithModel(std::shared_ptr<YelmMenuItemModel> model, const LanguageLookup& lookup) {
    YelmMenuItem item;
    // A null model yields an empty title and key, tag 0, the Command mask and a disabled,
    // unchecked item.
    if (!model) return item;
    item.title_ = model->localizedTitle(lookup);
    item.keyEquivalent_ = model->keyEquivalent();
    item.tag_ = model->type();
    item.modifierMask_ = keyEquivalentModifierMaskForType(model->type());
    item.checked_ = model->selected();
    // The model is stored last so updateState sees it; connected_ is still false, so the item
    // starts disabled.
    item.setModel(std::move(model));
    return item;
}

uint32_t YelmMenuItem::keyEquivalentModifierMaskForType(int64_t type) {
    switch (type) {
        case 21:
        case 289:
        case 305:
        case 4912:
        case 4913:
        case 4914:
        case 4928:
        case 4931:
            return kYelmKeyCommand | kYelmKeyOption;
        case 37:
        case 49:
        case 800:
        case 801:
        case 802:
        case 803:
        case 804:
            return kYelmKeyCommand | kYelmKeyShift;
        default:
            return kYelmKeyCommand;
    }
}

std::string YelmMenuItem::shortcutText(const std::string& keyEquivalent, uint32_t modifiers) {
    if (keyEquivalent.empty()) return {};
    std::string key;
    // The backspace character is spelled out.
    if (keyEquivalent == "\b") {
        key = "Backspace";
    } else if (keyEquivalent.size() == 1 && keyEquivalent[0] >= 'a' && keyEquivalent[0] <= 'z') {
        // A lower-case letter is upper-cased without adding Shift: "l" with Command gives
        // "Ctrl+Alt+L".
        key = std::string(1, static_cast<char>(keyEquivalent[0] - 'a' + 'A'));
    } else {
        key = keyEquivalent;
        // Only a single upper-case letter implies Shift; longer keys are passed through unchanged.
        if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') modifiers |= kYelmKeyShift;
    }
    std::string text;
    // Prefixes always appear in the order Command, Shift, Option, whatever the bit order.
    if (modifiers & kYelmKeyCommand) text += "Ctrl+Alt+";
    if (modifiers & kYelmKeyShift) text += "Shift+";
    if (modifiers & kYelmKeyOption) text += "Meta+";
    return text + key;
}

void YelmMenuItem::setModel(std::shared_ptr<YelmMenuItemModel> model) {
    // The same pointer returns early, so the enabled state is not recomputed.
    if (model == model_) return;
    model_ = std::move(model);
    updateState();
}

void YelmMenuItem::setConnected(bool connected) {
    if (connected == connected_) return;
    connected_ = connected;
    // The flag is forwarded to the model before recomputing, since the model's isEnabled may
    // depend on it.
    if (model_) model_->setConnected(connected);
    updateState();
}

void YelmMenuItem::updateState() { enabled_ = model_ && model_->isEnabled() && connected_; }

}  // namespace viewer
