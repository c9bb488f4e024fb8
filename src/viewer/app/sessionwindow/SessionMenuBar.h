#pragma once

#include <QMenu>

#include <functional>
#include <map>
#include <string>

#include "viewer/app/sessionwindow/MenuBarRules.h"
#include "viewer/screenui/ShortcutMenuItem.h"

class QMainWindow;
class QMenuBar;

namespace viewer {

// The session window's menu bar: one menu per group of `MenuBarRules`,
// each entry a `ShortcutMenuItem` with its key equivalent. A chosen entry
// (by mouse or by its keys) goes to `onAction`.
//
// Threads: main thread only.
class SessionMenuBar {
public:
    using Lookup = std::function<std::string(const std::string& key)>;

    // Builds the bar on `window`, titled through `lookup` with the launch
    // flavour's short name `appName`.
    SessionMenuBar(QMainWindow& window, Lookup lookup, const std::string& appName,
                   std::function<void(MenuBarRules::Handler)> onAction);

    // Titles every menu and entry again.
    void translate(const std::string& appName);
    // Shows the groups of a tab; the file-transfer entries are enabled only
    // while their menu is shown.
    void setGroups(const MenuBarRules::Groups& groups);
    // Takes away or gives back the key equivalents of the switchable
    // menus, and titles the switch for the new state.
    void setShortcutsEnabled(bool enabled);
    // Ticks or unticks an entry.
    void setItemState(const std::string& name, bool on);
    // Offers an entry, or greys it out so that neither click nor keys
    // reach it.
    void setItemEnabled(const std::string& name, bool enabled);

    ShortcutMenuItem* item(const std::string& name) const;
    QMenu* menu(MenuBarRules::Group group) const;
    bool shortcutsEnabled() const { return shortcutsEnabled_; }

private:
    Lookup lookup_;
    QMenuBar* bar_;
    std::map<MenuBarRules::Group, QMenu*> menus_;
    std::map<std::string, ShortcutMenuItem*> items_;
    bool shortcutsEnabled_ = true;
};

}  // namespace viewer
