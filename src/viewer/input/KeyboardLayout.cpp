/*
 * Builds an xkbcommon context, keymap, state and optional compose state from layout names and a
 * locale, and turns one key press at a time into UTF-16 text. `create` builds them in dependency
 * order and reads the modifier masks. The destructor releases them in reverse order. `translate`
 * resets the modifier mask on every call and feeds the key's symbol to the compose state first. It
 * falls back to the key's own text only when no sequence is pending or has just completed.
 */
#include "viewer/input/KeyboardLayout.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <clocale>
#include <string_view>

#include "noxautils/log/Log.h"
#include "noxautils/strings/Utf8.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Longest text one key or one compose sequence may type.
constexpr size_t kMaxUtf8 = 64;

// Returns the bit of a named modifier in this keymap. A keymap without that modifier gives 0, so
// `translate` never sets it.
uint32_t maskOf(xkb_keymap* keymap, const char* name) {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
    return index == XKB_MOD_INVALID ? 0 : (1u << index);
}

// Appends the UTF-16 form of a UTF-8 text; malformed bytes are skipped.
void appendUtf16(std::u16string& out, std::string_view utf8) {
    // Code points at or above 0x10000 become a surrogate pair. Example: U+1F600 minus 0x10000 is
    // 0xF600; 0xF600 >> 10 is 0x3D, giving 0xD83D, and 0xF600 & 0x3FF is 0x200, giving 0xDE00.
    for (char32_t cp : noxa::utf8::decodeDroppingInvalid(utf8)) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
}

}  // namespace

std::unique_ptr<KeyboardLayout> KeyboardLayout::create(const Names& names, const std::string& locale) {
    // The constructor is private, so `new` is used directly. Any early return destroys the partly
    // built object, and its destructor unrefs only the members already created.
    std::unique_ptr<KeyboardLayout> layout(new KeyboardLayout());
    layout->context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!layout->context_) {
        log::error("KeyboardLayout::create - no xkb context");
        return nullptr;
    }
    // Empty names are passed as null so that xkbcommon applies its own default for that name.
    const auto orNull = [](const std::string& text) { return text.empty() ? nullptr : text.c_str(); };
    const xkb_rule_names rmlvo{orNull(names.rules), orNull(names.model), orNull(names.layout),
                               orNull(names.variant), orNull(names.options)};
    layout->keymap_ = xkb_keymap_new_from_names(layout->context_, &rmlvo, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!layout->keymap_) {
        log::error("KeyboardLayout::create - no keymap for layout \"{}\"", names.layout);
        return nullptr;
    }
    layout->state_ = xkb_state_new(layout->keymap_);
    if (!layout->state_) return nullptr;
    layout->shiftMask_ = maskOf(layout->keymap_, XKB_MOD_NAME_SHIFT);
    layout->controlMask_ = maskOf(layout->keymap_, XKB_MOD_NAME_CTRL);
    layout->logoMask_ = maskOf(layout->keymap_, XKB_MOD_NAME_LOGO);
    // Option is looked up by the real modifier name Mod5, not a named constant. A keymap without
    // it leaves Option with no effect.
    layout->levelThreeMask_ = maskOf(layout->keymap_, "Mod5");
    layout->numLockMask_ = maskOf(layout->keymap_, XKB_MOD_NAME_NUM);

    std::string composeLocale = locale;
    // An empty locale falls back to the process's current LC_CTYPE setting, and to "C" when that
    // query returns null.
    if (composeLocale.empty()) {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        composeLocale = current ? current : "C";
    }
    layout->composeTable_ =
        xkb_compose_table_new_from_locale(layout->context_, composeLocale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    // Without a table, `compose_` stays null and `translate` skips composing altogether.
    if (layout->composeTable_) {
        layout->compose_ = xkb_compose_state_new(layout->composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
    } else {
        log::warning("KeyboardLayout::create - no compose table for \"{}\": dead keys type nothing", composeLocale);
    }
    return layout;
}

KeyboardLayout::~KeyboardLayout() {
    // Released in the reverse of the creation order, each only if it was made.
    if (compose_) xkb_compose_state_unref(compose_);
    if (composeTable_) xkb_compose_table_unref(composeTable_);
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

std::u16string KeyboardLayout::translate(uint32_t x11Keycode, uint32_t modifiers, uint32_t group) {
    // The mask is rebuilt from the arguments on every call: nothing is latched, Num Lock is always
    // locked, and `group` is the locked layout. The only state carried from one call to the next
    // is therefore the compose state.
    uint32_t depressed = 0;
    if (modifiers & kShift) depressed |= shiftMask_;
    if (modifiers & kControl) depressed |= controlMask_;
    if (modifiers & kCommand) depressed |= logoMask_;
    if (modifiers & kOption) depressed |= levelThreeMask_;
    // The keypad types digits, as it does on a keyboard without Num Lock.
    xkb_state_update_mask(state_, depressed, 0, numLockMask_, 0, 0, group);

    std::u16string units;
    char utf8[kMaxUtf8];
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state_, x11Keycode);
    // Only an accepted feed changes the compose status. An ignored symbol leaves any pending
    // sequence untouched and goes on to type its plain text.
    if (compose_ && keysym != XKB_KEY_NoSymbol && xkb_compose_state_feed(compose_, keysym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(compose_)) {
        case XKB_COMPOSE_COMPOSING:
            // A dead key, or a sequence still in progress, types nothing yet.
            return units;
        case XKB_COMPOSE_COMPOSED: {
            const int length = xkb_compose_state_get_utf8(compose_, utf8, sizeof utf8);
            xkb_compose_state_reset(compose_);
            // The returned length excludes the terminator and can exceed the buffer when the text
            // was cut. Capping it at the buffer size minus one keeps the view inside the bytes
            // actually written.
            if (length > 0) appendUtf16(units, std::string_view(utf8, std::min<size_t>(size_t(length), sizeof utf8 - 1)));
            return units;
        }
        case XKB_COMPOSE_CANCELLED:
            // The dead key is dropped; the key that broke the sequence
            // still types its own character.
            xkb_compose_state_reset(compose_);
            break;
        case XKB_COMPOSE_NOTHING:
            break;
        }
    }
    // This is the key's own text under the current mask. The same cap applies to its length.
    const int length = xkb_state_key_get_utf8(state_, x11Keycode, utf8, sizeof utf8);
    if (length > 0) appendUtf16(units, std::string_view(utf8, std::min<size_t>(size_t(length), sizeof utf8 - 1)));
    return units;
}

std::string KeyboardLayout::name(uint32_t group) const {
    // A group the keymap lacks yields a null name, which is returned as an empty string.
    const char* name = xkb_keymap_layout_get_name(keymap_, group);
    return name ? name : std::string();
}

}  // namespace viewer
