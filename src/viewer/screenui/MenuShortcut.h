#pragma once

#include <QKeyCombination>

namespace viewer {

// The viewer's menu shortcuts. Plain Ctrl combinations belong to the
// remote computer (copy, paste, select all ... on the remote screen), so
// the viewer's own "Command" is Ctrl+Alt; Shift stays Shift and "Option"
// is Meta (so Command+Option is Ctrl+Alt+Meta). Every menu shortcut of the
// viewer is made here.
enum MenuModifier : unsigned {
    kMenuCommand = 1,
    kMenuShift = 2,
    kMenuOption = 4,
};

constexpr Qt::KeyboardModifiers menuModifiers(unsigned modifiers) {
    Qt::KeyboardModifiers held = Qt::NoModifier;
    if (modifiers & kMenuCommand) held |= Qt::ControlModifier | Qt::AltModifier;
    if (modifiers & kMenuShift) held |= Qt::ShiftModifier;
    if (modifiers & kMenuOption) held |= Qt::MetaModifier;
    return held;
}

constexpr QKeyCombination menuShortcut(Qt::Key key, unsigned modifiers = kMenuCommand) {
    return QKeyCombination(menuModifiers(modifiers), key);
}

}  // namespace viewer
