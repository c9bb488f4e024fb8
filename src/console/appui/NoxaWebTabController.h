#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/appui/NoxaMainViewTabController.h"

namespace console {

// Makes the view that shows a web page: the address to load and whether it
// is the history page, whose new windows are caught (see
// `NoxaHistoryTabController::openNewWindowRequest`).
using WebPageViewMaker = std::function<std::unique_ptr<QWidget>(const std::string& address, bool historyPage)>;

// A tab that shows a page of the back end: the address the sign-in answer
// gave for it, with the console's language as its one "lang" item. The page
// loads once, when the tab's view is made; a language change makes the tab
// again. Only web addresses load.
//
// Threads: main thread only.
class NoxaWebTabController : public NoxaMainViewTabController {
public:
    explicit NoxaWebTabController(WebPageViewMaker pages) : pages_(std::move(pages)) {}

    // The page address of the session data, by tab.
    virtual std::string baseUrl() const = 0;
    // The address loaded: the page address with the current language.
    std::string prepareURL() const;

protected:
    std::unique_ptr<QWidget> loadView() override;
    virtual bool isHistoryPage() const { return false; }

private:
    WebPageViewMaker pages_;
};

// The session history (tag 2). A page asking for a new window opens a
// recording download in the browser; it never gets a window of its own.
class NoxaHistoryTabController : public NoxaWebTabController {
public:
    using NoxaWebTabController::NoxaWebTabController;
    std::string baseUrl() const override;
    // What a new-window request for `address` does: true when it went to the
    // browser.
    static bool openNewWindowRequest(const std::string& address);

protected:
    bool isHistoryPage() const override { return true; }
};

class NoxaInboxTabController : public NoxaWebTabController {
public:
    using NoxaWebTabController::NoxaWebTabController;
    std::string baseUrl() const override;
};

class NoxaTechListController : public NoxaWebTabController {
public:
    using NoxaWebTabController::NoxaWebTabController;
    std::string baseUrl() const override;
};

// The web tab of a tag (2, 3 or 4), or none.
std::unique_ptr<NoxaMainViewTabController> makeWebTab(int64_t tag, WebPageViewMaker pages);

}  // namespace console
