#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "console/appui/NoxaMainWindowController.h"

namespace console {

// The main window's web parts over the web engine: the web tabs' pages and
// the application switcher. Only the program links them, so that test
// programs neither link nor start the web engine.
NoxaMainWindowController::TabFactories webEngineTabs();

// A page view of the web engine loading `address`. The history page's new
// windows go to `NoxaHistoryTabController::openNewWindowRequest` and are
// never made.
std::unique_ptr<QWidget> webEnginePageView(const std::string& address, bool historyPage);

// The switcher's popover under `button`, as tall as the main window.
void presentAppSwitcher(NoxaMainWindowController& owner, QWidget* button);

// A chat page in the kit's web window titled `title`, over the window
// `over` (none: where the desktop puts it); `willClose` runs once when it
// is about to close.
void presentChatWindow(const std::string& url, const std::string& title, QWidget* over,
                       std::function<void()> willClose);

}  // namespace console
