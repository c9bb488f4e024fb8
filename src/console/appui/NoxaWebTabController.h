#pragma once

#include <QWebEnginePage>

#include <memory>
#include <string>

#include "console/appui/NoxaMainViewTabController.h"

namespace console {

// A tab that shows a page of the back end: the address the sign-in answer
// gave for it, with the console's language as its one "lang" item. The page
// loads once, when the tab's view is made; a language change makes the tab
// again.
//
// Threads: main thread only; the web engine calls back on it.
class NoxaWebTabController : public NoxaMainViewTabController {
public:
    // The page address of the session data, by tab.
    virtual std::string baseUrl() const = 0;
    // The address loaded: the page address with the current language.
    std::string prepareURL() const;

protected:
    std::unique_ptr<QWidget> loadView() override;
    // The page the view shows; the history tab has its own.
    virtual QWebEnginePage* makePage(QObject* parent) { return new QWebEnginePage(parent); }
};

// The session history (tag 2). A page asking for a new window opens a
// recording download in the browser; it never gets a window of its own.
class NoxaHistoryTabController : public NoxaWebTabController {
public:
    std::string baseUrl() const override;
    // What a new-window request for `address` does: true when it went to the
    // browser.
    static bool openNewWindowRequest(const std::string& address);

protected:
    QWebEnginePage* makePage(QObject* parent) override;
};

class NoxaInboxTabController : public NoxaWebTabController {
public:
    std::string baseUrl() const override;
};

class NoxaTechListController : public NoxaWebTabController {
public:
    std::string baseUrl() const override;
};

// The web tab of a tag (2, 3 or 4), or none.
std::unique_ptr<NoxaMainViewTabController> makeWebTab(int64_t tag);

}  // namespace console
