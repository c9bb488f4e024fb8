/*
 * Builds the window's menu bar from MenuBarRules: one untitled menu per group, then one
 * ShortcutMenuItem per entry, found later by group in menus_ and by entry name in items_. Titles
 * come from translate, which the constructor calls last and which can be called again with a new
 * appName. Triggering any item, by click or by keys, calls onAction with that entry's handler. The
 * setters then change group visibility, key equivalents, ticks and enabled state, looking items up
 * by name.
 */
#include "viewer/app/sessionwindow/SessionMenuBar.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>

namespace viewer {

SessionMenuBar::SessionMenuBar(QMainWindow& window, Lookup lookup, const std::string& appName,
                               std::function<void(MenuBarRules::Handler)> onAction)
    : lookup_(std::move(lookup)), bar_(window.menuBar()) {
    // Menus start untitled; translate titles them once every item exists.
    for (const MenuBarRules::Group group : MenuBarRules::groups()) {
        auto* menu = bar_->addMenu(QString());
        menu->setObjectName(QString::fromStdString(MenuBarRules::groupName(group)));
        menus_[group] = menu;
    }
    for (const auto& entry : MenuBarRules::entries()) {
        // Parented to the group's menu made in the loop above.
        auto* item = new ShortcutMenuItem(QString(), menus_[entry.group]);
        item->setObjectName(QString::fromStdString(entry.name));
        // A combination the desktop takes would never reach the window.
        if (!entry.shortcut.empty() && !MenuBarRules::desktopTakes(entry.shortcut)) {
            item->setShortcut(
                QKeySequence::fromString(QString::fromStdString(entry.shortcut), QKeySequence::PortableText));
        }
        item->setCheckable(entry.checkable);
        // Hidden rather than left out, so item(name) and translate still find it.
        item->setVisible(MenuBarRules::shownOnThisDesktop(entry.handler));
        // The item is the connection's context, so the connection ends with the item; an empty
        // onAction makes triggering do nothing.
        QObject::connect(item, &QAction::triggered, item, [onAction, handler = entry.handler] {
            if (onAction) onAction(handler);
        });
        menus_[entry.group]->addAction(item);
        // Full screen hides the menu bar, and a hidden bar's keys would
        // go to the remote computer: the window holds the keys as well.
        window.addAction(item);
        // A repeated entry name would replace the earlier item in this map, though both stay in
        // their menu.
        items_[entry.name] = item;
    }
    translate(appName);
}

void SessionMenuBar::translate(const std::string& appName) {
    // With no lookup, or with an empty key, the text is an empty string.
    const auto text = [this](const std::string& key) {
        return QString::fromStdString(lookup_ && !key.empty() ? lookup_(key) : std::string());
    };
    for (const auto& [group, menu] : menus_) {
        // The Application menu is titled with appName itself, not with a looked-up text.
        menu->setTitle(group == MenuBarRules::Group::Application ? QString::fromStdString(appName)
                                                                 : text(MenuBarRules::groupTitleKey(group)));
    }
    for (const auto& entry : MenuBarRules::entries()) {
        // at() throws for a name the constructor did not build, so entries() must give the same
        // names as it did then.
        auto* item = items_.at(entry.name);
        // Entries with an application title key join the looked-up text with appName; the
        // shortcuts switch is titled for the current shortcutsEnabled_.
        if (const auto key = MenuBarRules::applicationTitleKey(entry.handler); !key.empty()) {
            item->setText(QString::fromStdString(
                MenuBarRules::applicationTitle(text(key).toStdString(), appName)));
        } else if (entry.handler == MenuBarRules::Handler::ToggleShortcuts) {
            item->setText(text(MenuBarRules::toggleTitleKey(shortcutsEnabled_)));
        } else {
            item->setText(text(entry.titleKey));
        }
    }
}

void SessionMenuBar::setGroups(const MenuBarRules::Groups& groups) {
    for (const auto& [group, menu] : menus_) {
        const bool shown = MenuBarRules::shown(group, groups);
        menu->menuAction()->setVisible(shown);
        // A hidden menu's keys still work; the file-transfer keys must not
        // act on a tab that does not show the files.
        if (group == MenuBarRules::Group::FileTransfer) {
            for (QAction* action : menu->actions()) action->setEnabled(shown);
        }
    }
}

void SessionMenuBar::setShortcutsEnabled(bool enabled) {
    shortcutsEnabled_ = enabled;
    for (const auto& [group, menu] : menus_) {
        // Only switchable groups lose or regain their keys; the other menus keep theirs.
        if (!MenuBarRules::switchable(group)) continue;
        for (QAction* action : menu->actions()) {
            if (auto* item = dynamic_cast<ShortcutMenuItem*>(action)) item->ChangeShortcutStatus(enabled);
        }
    }
    // Retitles just the switch instead of calling translate; entryFor's result is dereferenced, so
    // ToggleShortcuts must have an entry.
    if (auto* toggle = item(MenuBarRules::entryFor(MenuBarRules::Handler::ToggleShortcuts)->name)) {
        toggle->setText(QString::fromStdString(lookup_ ? lookup_(MenuBarRules::toggleTitleKey(enabled)) : ""));
    }
}

void SessionMenuBar::setItemState(const std::string& name, bool on) {
    if (auto* entry = item(name)) {
        // An entry ticked here becomes checkable even if its rule made it plain.
        entry->setCheckable(true);
        entry->setChecked(on);
    }
}

void SessionMenuBar::setItemEnabled(const std::string& name, bool enabled) {
    if (auto* entry = item(name)) entry->setEnabled(enabled);
}

// Null for an unknown name, which the setters above then ignore.
ShortcutMenuItem* SessionMenuBar::item(const std::string& name) const {
    const auto found = items_.find(name);
    return found == items_.end() ? nullptr : found->second;
}

QMenu* SessionMenuBar::menu(MenuBarRules::Group group) const {
    const auto found = menus_.find(group);
    return found == menus_.end() ? nullptr : found->second;
}

}  // namespace viewer
