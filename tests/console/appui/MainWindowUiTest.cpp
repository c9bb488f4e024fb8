#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>

#include "console/app/ConsoleAppFakes.h"
#include "console/app/TabPlan.h"
#include "console/appui/ConsoleAlerts.h"
#include "console/appui/NoxaMainWindowController.h"
#include "console/appui/NoxaTitlebarController.h"
#include "console/appui/NoxaWebTabController.h"
#include "console/widgets/NoxaAlert.h"
#include "support/QtApplication.h"

namespace test::console {
namespace {

using ::console::NoxaMainWindowController;
using ::console::NoxaMainViewTabController;

// Web pages without the web engine: the view shows the address it would
// load.
std::unique_ptr<QWidget> pagelessView(const std::string& address, bool) {
    auto label = std::make_unique<QLabel>(QString::fromStdString(address));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The requests tab's stand-in: it owns the request-list paths.
class RequestsTabStandIn : public NoxaMainViewTabController {
public:
    bool checkAppPathOwnershipAndProcessIfCan(const std::string& path) override {
        const auto parsed = ::console::parseAppPath(path);
        return parsed && parsed->target == "RequestList";
    }
};

class MainWindowUiTest : public ControllerTest {
protected:
    MainWindowUiTest() {
        farlink::test::qtApplication();
        auto services = fakeServices();
        services.alerts = std::make_shared<::console::ConsoleAlerts>([this]() -> QWidget* {
            return window ? window->window() : nullptr;
        });
        services.mainWindows = [this](NoxaConsoleAppController& owner) {
            window = NoxaMainWindowController::create(
                owner, settings,
                {[](int64_t tag) -> std::unique_ptr<NoxaMainViewTabController> {
                     if (tag == ::console::kRequestsTab) return std::make_unique<RequestsTabStandIn>();
                     return nullptr;
                 },
                 [](int64_t tag) { return ::console::makeWebTab(tag, pagelessView); },
                 nullptr,
                 nullptr});
            return window;
        };
        controller = NoxaConsoleAppController::create(std::move(services));
    }
    ~MainWindowUiTest() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* alert = dynamic_cast<::console::NoxaAlert*>(widget)) alert->buttonAction(1);
        }
        controller.reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ::console::NoxaAlert* openAlert() const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* alert = dynamic_cast<::console::NoxaAlert*>(widget);
            if (alert && alert->isVisible()) return alert;
        }
        return nullptr;
    }

    static void save(QWidget* widget, const std::string& name) {
        QDir().mkpath(QStringLiteral(FARLINK_GALLERY_DIR));
        EXPECT_TRUE(widget->grab().save(QStringLiteral(FARLINK_GALLERY_DIR "/") + QString::fromStdString(name) + ".png"));
    }

    std::vector<int64_t> tabTags() const {
        std::vector<int64_t> tags;
        for (int64_t tag = 0; tag <= 5; ++tag) {
            if (window->leftTabView()->tabButtonWithTag(tag)) tags.push_back(tag);
        }
        return tags;
    }

    std::shared_ptr<NoxaMainWindowController> window;
};

TEST_F(MainWindowUiTest, SignedInWindowShowsTabsByPermissionWithBadges) {
    settings.setDefaultTab(::console::kHistoryTab);
    signIn();
    ASSERT_TRUE(window);
    EXPECT_EQ(tabTags(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(window->leftTabView()->selectedTabTag(), ::console::kHistoryTab);
    auto* page = dynamic_cast<QLabel*>(window->tabWithTag(::console::kHistoryTab)->view());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->text().toStdString(), "https://techws.example.com/history?period=5000000&lang=en");
    EXPECT_EQ(window->window()->windowTitle().toStdString(), NoxaMainWindowController::windowCaption());
    EXPECT_EQ(window->titleController()->width(), 3 * 20 + 2 * 8 + 2 * 8);

    controller->setInboxCounter("4");
    controller->setRequestsCount(2);
    EXPECT_EQ(window->leftTabView()->tabButtonWithTag(::console::kInboxTab)->badge(), 4);
    EXPECT_EQ(window->leftTabView()->tabButtonWithTag(::console::kRequestsTab)->badge(), 2);
    window->window()->resize(1000, 640);
    save(window->window(), "console-main-window");

    // A new sign-in without the inbox and technician pages drops those tabs
    // and their controllers; the stored history tab stays selected.
    auto fewer = fixtureUserData();
    fewer->TicketInboxURL.clear();
    fewer->onlineTechnitiansURL.clear();
    controller->prepareWithUserData(fewer);
    EXPECT_EQ(tabTags(), (std::vector<int64_t>{0, 1, 2, 5}));
    EXPECT_EQ(window->tabWithTag(::console::kTechListTab), nullptr);
    EXPECT_EQ(window->tabWithTag(::console::kInboxTab), nullptr);
    // A missing inbox tab simply shows no badge.
    controller->setInboxCounter("9");
    save(window->window(), "console-main-window-fewer-tabs");
}

TEST_F(MainWindowUiTest, StoredTabTheAccountCannotSeeSelectsNothing) {
    settings.setDefaultTab(::console::kHistoryTab);
    auto noHistory = fixtureUserData();
    noHistory->SessionHistoryURL.clear();
    signIn(noHistory);
    EXPECT_EQ(window->leftTabView()->selectedTabTag(), -1);
    EXPECT_TRUE(window->childViewHolder()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

TEST_F(MainWindowUiTest, LastTabIsRememberedOnlyWhenAsked) {
    settings.setDefaultTab(0);
    signIn();
    window->leftTabView()->selectTabWithTag(::console::kDevicesTab);
    EXPECT_EQ(settings.defaultTab(), 0);
    settings.setOpenLastSelectedTab(true);
    window->leftTabView()->selectTabWithTag(::console::kSettingsTab);
    EXPECT_EQ(settings.defaultTab(), ::console::kSettingsTab);
}

TEST_F(MainWindowUiTest, RequestPathsSwitchToTheTabThatOwnsThem) {
    settings.setDefaultTab(::console::kDevicesTab);
    signIn();
    EXPECT_FALSE(controller->showWindowForPath("noxa://Unknown"));
    EXPECT_EQ(window->leftTabView()->selectedTabTag(), ::console::kDevicesTab);
    EXPECT_TRUE(controller->showWindowForPath(::console::appPath("RequestList", "request_id", "7")));
    EXPECT_EQ(window->leftTabView()->selectedTabTag(), ::console::kRequestsTab);
}

TEST_F(MainWindowUiTest, LogoutAsksThenPostsTheLogoutAndShowsSignIn) {
    signIn();
    window->onButtonLogout();
    auto* question = openAlert();
    ASSERT_TRUE(question);
    ASSERT_EQ(question->buttons().size(), 2);
    save(question, "console-logout-question");
    question->buttonAction(0);
    ASSERT_TRUE(runUntil([&] { return controller->hasLoginWindow(); }));
    ASSERT_EQ(service.calls(NoxaConsoleAppController::kLogoutAction).size(), 1u);
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_TRUE(logins.back()->shown);
    EXPECT_EQ(tabTags(), std::vector<int64_t>{});
}

TEST_F(MainWindowUiTest, CloseButtonAsksToQuitAndQuitClosesEverything) {
    signIn();
    window->window()->close();
    EXPECT_TRUE(window->window()->isVisible());
    auto* question = openAlert();
    ASSERT_TRUE(question);
    // "No" leaves the technician signed in.
    question->buttonAction(1);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_TRUE(controller->hasMainWindow());

    window->window()->close();
    ASSERT_TRUE(openAlert());
    openAlert()->buttonAction(0);
    ASSERT_TRUE(runUntil([&] { return !controller->hasMainWindow(); }));
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_FALSE(controller->hasLoginWindow());
    EXPECT_EQ(service.calls(NoxaConsoleAppController::kLogoutAction).size(), 1u);
}

TEST(HistoryNewWindows, OnlyRecordingDownloadsGoToTheBrowser) {
    platform::RecordingURLOpener urls;
    EXPECT_TRUE(::console::NoxaHistoryTabController::openNewWindowRequest("https://h.example/api/download_video?id=3"));
    EXPECT_FALSE(::console::NoxaHistoryTabController::openNewWindowRequest("https://h.example/session/3"));
    EXPECT_FALSE(::console::NoxaHistoryTabController::openNewWindowRequest("file:///tmp/api/download_video"));
    EXPECT_EQ(urls.opened(), std::vector<std::string>{"https://h.example/api/download_video?id=3"});
}

}  // namespace
}  // namespace test::console
