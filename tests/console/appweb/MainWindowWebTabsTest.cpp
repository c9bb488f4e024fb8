// The main window with the web engine's pages in its web tabs, offscreen.
// A web page draws through the toolkit's accelerated path; showing one
// must not make the window anew (on a desktop it would vanish and come
// back): the tabs switch inside the one window. The toolkit makes a window
// anew only where it draws through the accelerated path, as on a desktop or
// under Xvfb (QT_QPA_PLATFORM=xcb); offscreen the check holds either way.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QWindow>

#include "console/app/ConsoleAppFakes.h"
#include "console/app/TabPlan.h"
#include "console/appui/ConsoleWebPages.h"
#include "console/appui/NoxaMainWindowController.h"
#include "support/QtApplication.h"

namespace test::console {
namespace {

using ::console::NoxaMainWindowController;

class MainWindowWebTabsTest : public ControllerTest {
protected:
    MainWindowWebTabsTest() {
        farlink::test::qtApplication();
        auto services = fakeServices();
        services.mainWindows = [this](NoxaConsoleAppController& owner) {
            auto tabs = ::console::webEngineTabs();
            // The other tabs need more of the program than this test has.
            tabs.outside = nullptr;
            window = NoxaMainWindowController::create(owner, settings, std::move(tabs));
            return window;
        };
        controller = NoxaConsoleAppController::create(std::move(services));
    }
    ~MainWindowWebTabsTest() override {
        controller.reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::shared_ptr<NoxaMainWindowController> window;
};

TEST_F(MainWindowWebTabsTest, WebTabsSwitchInsideTheOneWindow) {
    settings.setDefaultTab(::console::kRequestsTab);
    signIn();
    ASSERT_TRUE(window);
    QMainWindow* shown = window->window();
    ASSERT_TRUE(shown->isVisible());
    QApplication::processEvents();
    const WId id = shown->winId();
    const QWindow* handle = shown->windowHandle();
    for (const int64_t tag : {::console::kHistoryTab, ::console::kRequestsTab, ::console::kInboxTab}) {
        SCOPED_TRACE(tag);
        window->leftTabView()->selectTabWithTag(tag);
        QApplication::processEvents();
        EXPECT_EQ(window->leftTabView()->selectedTabTag(), tag);
        EXPECT_EQ(window->window(), shown);
        EXPECT_EQ(shown->windowHandle(), handle);
        EXPECT_EQ(shown->winId(), id);
        EXPECT_TRUE(shown->isVisible());
    }
}

}  // namespace
}  // namespace test::console
