// A device's chat as the technician opens it from the devices tab of the
// main window, against the development peer: the chat page opens in a web
// window over the console, titled as the chat with the device by name,
// never with the page's address (which carries the chat's token). A
// picture of the chat over the console goes to the artefacts folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPainter>
#include <QQuickWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <optional>

#include "PeerDevices.h"
#include "console/app/ConsoleAppFakes.h"
#include "console/app/TabPlan.h"
#include "console/appui/ConsoleWebPages.h"
#include "console/appui/NoxaDevicesTab.h"
#include "console/appui/NoxaMainWindowController.h"
#include "console/devices/MyComputersModel.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaTableView.h"
#include "support/QtApplication.h"

namespace test::console {
namespace {

using ::console::NoxaMainWindowController;

class DeviceChatWindowTest : public ControllerTest {
protected:
    DeviceChatWindowTest() {
        farlink::test::qtApplication();
        techServer.addResponder([this](const fixtures::ReceivedRequest& request) { return peer.respond(request); });
        auto services = fakeServices();
        services.mainWindows = [this](NoxaConsoleAppController& owner) {
            auto tabs = ::console::webEngineTabs();
            // The devices tab with the program's chat windows; the other
            // tabs need more of the program than this test has.
            tabs.outside = [](int64_t tag) -> std::unique_ptr<::console::NoxaMainViewTabController> {
                if (tag == ::console::kDevicesTab) {
                    return std::make_unique<::console::NoxaDevicesTab>(::console::presentChatWindow);
                }
                return nullptr;
            };
            window = NoxaMainWindowController::create(owner, settings, std::move(tabs));
            return window;
        };
        controller = NoxaConsoleAppController::create(std::move(services));
    }
    ~DeviceChatWindowTest() override {
        techServer.setResponder({});
        controller.reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pumps the window system and the back end's answers until `done`.
    bool pumping(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10000) {
            main->drain();
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return done();
    }
    // The shown window that holds a web page, other than the console's.
    QWidget* chatWindow() const {
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (shown != window->window() && shown->isVisible() && shown->findChild<QWebEngineView*>()) return shown;
        }
        return nullptr;
    }
    // The console with the chat where it stands over it, under a strip
    // with its title as the desktop's frame would show it (offscreen
    // windows have no frame). The page draws through a Qt Quick surface of
    // its own, which a grab of its window leaves out: that surface is
    // painted in.
    QImage picture(QWidget* chat) const {
        QImage console = window->window()->grab().toImage();
        QImage over = chat->grab().toImage();
        auto* view = chat->findChild<QWebEngineView*>();
        if (auto* surface = view->findChild<QQuickWidget*>()) {
            QPainter page(&over);
            page.drawImage(view->mapTo(chat, QPoint()), surface->grabFramebuffer());
        }
        QPainter painter(&console);
        const QPoint at = chat->pos() - window->window()->pos();
        painter.drawImage(at, over);
        const QRect titleBar(at.x(), at.y() - kTitleBarHeight, chat->width(), kTitleBarHeight);
        painter.fillRect(titleBar, QColor(0x3a, 0x3f, 0x47));
        painter.setPen(Qt::white);
        painter.drawText(titleBar, Qt::AlignCenter, chat->windowTitle());
        painter.setPen(QColor(0x8a, 0x90, 0x99));
        painter.drawRect(QRect(titleBar.topLeft(), QSize(chat->width(), chat->height() + kTitleBarHeight))
                             .adjusted(0, 0, -1, -1));
        return console;
    }

    static constexpr int kTitleBarHeight = 24;
    // The web engine reaches the peer's chat page by address; the console's
    // calls reach it by the technician web service's name.
    devpeer::PeerDevices peer{"127.0.0.1:" + std::to_string(techServer.port()), "DEVPEER-1", "UID-1"};
    std::shared_ptr<NoxaMainWindowController> window;
};

TEST_F(DeviceChatWindowTest, TheChatOpensOverTheConsoleNamedForTheDevice) {
    settings.setDefaultTab(::console::kDevicesTab);
    signIn();
    ASSERT_TRUE(window);
    QMainWindow* console = window->window();
    console->move(140, 90);
    auto* tab = dynamic_cast<::console::NoxaDevicesTab*>(window->tabWithTag(::console::kDevicesTab));
    ASSERT_NE(tab, nullptr);
    auto& devices = tab->devices();
    ASSERT_TRUE(pumping([&] { return devices.computersModel()->root() != nullptr; }));
    devices.computersModel()->stopGetPcsList();
    const auto* rows = devices.computersTableView()->model();
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->index(row, 1).data().toString() == "DEVPEER-PC") devices.computersTableView()->selectRow(row);
    }
    ASSERT_TRUE(devices.computerDetailsView()->isVisible());

    devices.deviceDetailsVC()->startChatButton()->click();
    ASSERT_TRUE(pumping([&] { return chatWindow() != nullptr; })) << "no chat window";
    QWidget* chat = chatWindow();
    auto* page = chat->findChild<QWebEngineView*>();
    std::optional<QString> shown;
    ASSERT_TRUE(pumping([&] {
        if (!shown || !shown->contains("is online")) {
            page->page()->toPlainText([&](const QString& text) { shown = text; });
        }
        return shown && shown->contains("is online");
    })) << "the chat page never showed";

    EXPECT_EQ(chat->windowTitle().toStdString(), "Chat with DEVPEER-PC");
    for (const char* part : {"127.0.0.1", "chat/page", "token", "https"}) {
        EXPECT_FALSE(chat->windowTitle().contains(part)) << part;
    }
    // Over the console, in front of it.
    EXPECT_TRUE(console->frameGeometry().contains(chat->frameGeometry()))
        << "chat at " << chat->x() << "," << chat->y();
    ASSERT_NE(chat->windowHandle(), nullptr);
    EXPECT_EQ(chat->windowHandle()->transientParent(), console->windowHandle());

    // Surfaces draw asynchronously: the picture once the page's text has
    // drawn.
    QImage shot;
    const QRect area(chat->pos() - console->pos(), chat->size());
    pumping([&] {
        shot = picture(chat);
        for (int y = area.top(); y < area.bottom(); y += 2) {
            for (int x = area.left(); x < area.right(); x += 2) {
                if (shot.pixelColor(x, y).lightnessF() < 0.3) return true;
            }
        }
        return false;
    });
    QDir().mkpath(QStringLiteral(FARLINK_ARTEFACTS_DIR));
    EXPECT_TRUE(shot.save(QStringLiteral(FARLINK_ARTEFACTS_DIR "/device-chat-over-console.png")));

    chat->close();
    QApplication::processEvents();
}

}  // namespace
}  // namespace test::console
