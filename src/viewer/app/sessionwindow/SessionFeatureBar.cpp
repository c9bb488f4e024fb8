/*
 * Turns the tab and toolbar entries that features offer into widgets of the session window. A tab
 * entry whose identifier was reserved puts its page into the window's own holder. Any other tab
 * entry appends its page to the tab widget and gets a checkable bar button, which shows the page
 * and unchecks the other feature tab buttons. A toolbar entry becomes a plain button that runs its
 * onClick. Four maps keyed by identifier record what was made, so an identifier that was already
 * made is skipped, and the lookups return null for identifiers that were never made.
 */
#include "viewer/app/sessionwindow/SessionFeatureBar.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTabWidget>

namespace viewer {

SessionFeatureBar::SessionFeatureBar(QTabWidget* tabs, QBoxLayout* bar, QWidget* before,
                                     std::function<void()> onTabChosen, QObject* parent)
    : QObject(parent), tabs_(tabs), bar_(bar), before_(before), onTabChosen_(std::move(onTabChosen)) {}

QPushButton* SessionFeatureBar::addButton(const std::string& title) {
    auto* button = new QPushButton(QString::fromStdString(title), bar_->parentWidget());
    // With no before_, or a before_ that is not in the layout, the index is -1, and insertWidget
    // then appends the button at the end of the bar.
    const int at = before_ ? bar_->indexOf(before_) : -1;
    bar_->insertWidget(at, button);
    // A layout shows a widget added to a shown bar only on a later turn of
    // the event loop; the entry is there at once.
    button->show();
    return button;
}

void SessionFeatureBar::offer(const std::vector<SessionTabEntry>& tabs,
                              const std::vector<SessionToolbarEntry>& toolbar) {
    for (const auto& entry : tabs) {
        // An identifier that was already made is skipped, and so is an entry without a page
        // factory. A factory that returns null records nothing, so a later offer tries that entry
        // again.
        if (tabButtons_.count(entry.identifier) != 0 || tabPages_.count(entry.identifier) != 0 || !entry.makePage) {
            continue;
        }
        if (const auto reserved = reserved_.find(entry.identifier); reserved != reserved_.end()) {
            QWidget* holder = reserved->second;
            QWidget* page = entry.makePage(holder);
            if (page == nullptr) continue;
            // An existing layout on the holder is reused, otherwise a vertical one is made. Zero
            // margins let the page fill the holder.
            auto* layout = holder->layout() ? holder->layout() : new QVBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(page);
            // Only the page is recorded here, so tabButton returns null for a reserved identifier.
            tabPages_[entry.identifier] = page;
            continue;
        }
        QWidget* page = entry.makePage(tabs_);
        if (page == nullptr) continue;
        // After the built-in tabs, whose indices the controller selects by.
        tabs_->addTab(page, QString::fromStdString(entry.title));
        QPushButton* button = addButton(entry.title);
        button->setCheckable(true);
        // Clicking a checked checkable button unchecks it, but the loop sets the clicked button
        // checked again and clears every other feature tab button.
        connect(button, &QPushButton::clicked, this, [this, button, page] {
            tabs_->setCurrentWidget(page);
            for (const auto& [identifier, other] : tabButtons_) other->setChecked(other == button);
            if (onTabChosen_) onTabChosen_();
        });
        tabButtons_[entry.identifier] = button;
        tabPages_[entry.identifier] = page;
    }
    for (const auto& entry : toolbar) {
        if (toolbarButtons_.count(entry.identifier) != 0) continue;
        QPushButton* button = addButton(entry.title);
        // The handler holds its own copy of onClick; an empty function does nothing.
        connect(button, &QPushButton::clicked, this, [onClick = entry.onClick] {
            if (onClick) onClick();
        });
        toolbarButtons_[entry.identifier] = button;
    }
}

void SessionFeatureBar::reserveTab(const std::string& identifier, QWidget* holder) {
    // A null holder is ignored, and reserving the same identifier again replaces its holder. A
    // reservation made after an offer does not change pages already made.
    if (holder != nullptr) reserved_[identifier] = holder;
}

void SessionFeatureBar::uncheckTabs() {
    // Only feature tab buttons are cleared; the buttons of reserved tabs belong to the window and
    // are left as they are.
    for (const auto& [identifier, button] : tabButtons_) button->setChecked(false);
}

QPushButton* SessionFeatureBar::tabButton(const std::string& identifier) const {
    const auto found = tabButtons_.find(identifier);
    return found == tabButtons_.end() ? nullptr : found->second;
}

QWidget* SessionFeatureBar::tabPage(const std::string& identifier) const {
    const auto found = tabPages_.find(identifier);
    return found == tabPages_.end() ? nullptr : found->second;
}

QPushButton* SessionFeatureBar::toolbarButton(const std::string& identifier) const {
    const auto found = toolbarButtons_.find(identifier);
    return found == toolbarButtons_.end() ? nullptr : found->second;
}

}  // namespace viewer
