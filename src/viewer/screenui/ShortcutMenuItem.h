#pragma once

#include <QAction>
#include <QKeySequence>

#include "viewer/screenui/MenuShortcut.h"

namespace viewer {

// A menu entry whose shortcut can be taken away and given back, so that
// the session window can leave every key to the remote computer for a
// while.
//
// Threads: main thread only.
class ShortcutMenuItem : public QAction {
public:
    using QAction::QAction;
    // An entry with one of the viewer's menu shortcuts.
    ShortcutMenuItem(const QString& text, Qt::Key key, unsigned modifiers, QObject* parent = nullptr)
        : QAction(text, parent) {
        setShortcut(QKeySequence(menuShortcut(key, modifiers)));
    }

    // Off: keeps the shortcut aside and takes it away. On: gives the kept
    // shortcut back. Switching off twice keeps the first shortcut: an
    // entry already without one has nothing to keep.
    void ChangeShortcutStatus(bool enable);

    const QKeySequence& savedShortcut() const { return shortcut_; }

private:
    QKeySequence shortcut_;
};

}  // namespace viewer
