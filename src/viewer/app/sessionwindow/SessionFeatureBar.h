#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "viewer/app/sessionwindow/SessionWindowFeature.h"

class QBoxLayout;
class QPushButton;
class QTabWidget;
class QWidget;

namespace viewer {

// The session window's share of its features' entries: each offered tab
// becomes a checkable button in the top bar and a page after the built-in
// tabs; each toolbar entry a button before `before`. Entries are made once
// per window; a later offer with the same identifier changes nothing.
//
// Threads: main thread only.
class SessionFeatureBar final : public QObject {
public:
    // `onTabChosen` runs when a feature's tab button is clicked, after its
    // page is shown, so that the window unchecks its own tab buttons.
    SessionFeatureBar(QTabWidget* tabs, QBoxLayout* bar, QWidget* before, std::function<void()> onTabChosen,
                      QObject* parent);

    void offer(const std::vector<SessionTabEntry>& tabs, const std::vector<SessionToolbarEntry>& toolbar);
    // One of the window's own tabs, whose page a feature's entry of that
    // identifier fills: the entry's page goes into `holder`, and the
    // window's button stays the tab's button.
    void reserveTab(const std::string& identifier, QWidget* holder);
    // A built-in tab was chosen: no feature tab button stays checked.
    void uncheckTabs();

    // The entries made, by identifier; null when none.
    QPushButton* tabButton(const std::string& identifier) const;
    QWidget* tabPage(const std::string& identifier) const;
    QPushButton* toolbarButton(const std::string& identifier) const;

private:
    QPushButton* addButton(const std::string& title);

    QTabWidget* const tabs_;
    QBoxLayout* const bar_;
    QWidget* const before_;
    const std::function<void()> onTabChosen_;
    std::map<std::string, QPushButton*> tabButtons_;
    std::map<std::string, QWidget*> tabPages_;
    std::map<std::string, QPushButton*> toolbarButtons_;
    std::map<std::string, QWidget*> reserved_;
};

}  // namespace viewer
