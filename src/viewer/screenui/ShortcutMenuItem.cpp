/*
 * Takes a menu entry's shortcut away, keeping it, and later gives the kept one back.
 */
#include "viewer/screenui/ShortcutMenuItem.h"

namespace viewer {

void ShortcutMenuItem::ChangeShortcutStatus(bool enable) {
    if (enable) {
        if (!shortcut_.isEmpty()) setShortcut(shortcut_);
        return;
    }
    if (!shortcut().isEmpty()) shortcut_ = shortcut();
    setShortcut(QKeySequence());
}

}  // namespace viewer
