// The session window's layout at a large and a small window size: one tab
// row, an image in every visible tool slot, the fitted picture in the
// middle of its view, the bottom bar whole, and a window that may be as
// narrow as 800 pixels. With FARLINK_SCREENSHOT_DIR set, each size's
// picture is saved there for a person to look at. The computer's name
// beside the bottom bar is whole at the default size and ends in an
// ellipsis at the smallest.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixtures/screen/ScreenBlockEncoder.h"
#include "support/LanguageTables.h"
#include "viewer/app/sessionwindow/NoxaBottomBarViewController.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/widgets/ElidingLabel.h"
#include "viewer/screenui/RemoteDesktop.h"
#include "viewer/sessionmenu/YelmMainMenuRules.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"

namespace viewertest {
namespace {

using viewer::ViewerController;
using viewer::YelmMainMenuViewController;

class SessionWindowSizeTest : public SessionWindowFixture {
protected:
    // A 16:9 picture from the agent, shown fitted.
    bool agentShowsAPicture() {
        test::screen::ImageStream stream(160, 90);
        if (!agent->send(kImagePacket, stream.packet(0, 0, 160, 90, viewer::image::kFormatRLE24, true,
                                                     test::screen::encodeRLE24(
                                                         test::screen::flatPicture(160, 90, 40, 90, 160))))) {
            return false;
        }
        return running([&] { return !window->remoteDesktop()->currentImage().isNull(); });
    }
    // Lets the layout settle at `size`.
    void resizeTo(const QSize& size) {
        window->resize(size);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        window->remoteDesktop()->adjustSize();
        QCoreApplication::processEvents();
    }
};

class SessionWindowLayoutTest : public SessionWindowSizeTest, public testing::WithParamInterface<QSize> {};

TEST_P(SessionWindowLayoutTest, OneTabRowToolImagesACentredPictureAndTheWholeBottomBar) {
    startSession(Session{});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(showing(window->sessionPage()));
    ASSERT_TRUE(agentShowsAPicture());
    const QSize size = GetParam();
    // The English texts, as the technician reads them: the tabs are as
    // wide as their titles.
    viewer::VuLanguage::setStrings(
        farlink::test::readLanguageTable(viewer::VuLanguage::languagesFolder() / "en.json"));
    window->mainMenu()->reload();
    resizeTo(window->size());
    EXPECT_LE(window->minimumSizeHint().width(), 800) << "two windows side by side on a 1920 pixel screen";
    resizeTo(size);
    ASSERT_EQ(window->size(), size);

    if (const char* folder = std::getenv("FARLINK_SCREENSHOT_DIR")) {
        const std::string name = std::string(folder) + "/session-window-" + std::to_string(size.width()) + "x" +
                                 std::to_string(size.height()) + ".png";
        EXPECT_TRUE(window->grab().save(QString::fromStdString(name)));
    }

    // One tab row: the tabs are the top bar's, and nothing else in the
    // window repeats their titles.
    YelmMainMenuViewController* bar = window->mainMenu();
    EXPECT_TRUE(window->tabView()->tabBar()->isHidden());
    for (int i = 0; i < viewer::SessionWindowRules::kTabCount; ++i) {
        const auto tab = static_cast<ViewerController::Tab>(i);
        QPushButton* button = window->tabButton(tab);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_TRUE(bar->isAncestorOf(button)) << i;
        EXPECT_TRUE(button->isVisible()) << i;
        for (auto* other : window->findChildren<QPushButton*>()) {
            if (other == button || !other->isVisible() || other->text().isEmpty()) continue;
            EXPECT_NE(other->text().trimmed(), window->tabView()->tabText(i)) << "a second selector for tab " << i;
        }
    }

    // Every tool slot shows an image; those without room are in the
    // overflow menu, which a small window needs.
    int overflowed = 0;
    for (const int64_t code : viewer::YelmMainMenuRules::kToolButtonCodes) {
        auto* tool = bar->toolButton(code);
        if (tool == nullptr || (tool->model() && tool->model()->isHidden())) continue;
        if (tool->overflowed()) {
            ++overflowed;
            continue;
        }
        EXPECT_TRUE(tool->isVisible()) << code;
        EXPECT_FALSE(tool->imageForState(viewer::kButtonStateNormal).isNull()) << code;
        EXPECT_LE(tool->mapTo(window, QPoint(tool->width(), 0)).x(), size.width()) << "inside the window: " << code;
    }
    // The window's entries after the tabs are whole where they show, and
    // folded away, not squeezed, where they do not fit.
    QWidget* strip = bar->entriesView();
    for (auto* entry : strip->findChildren<QPushButton*>()) {
        if (entry->isHidden() || entry->width() == 0) continue;
        EXPECT_GE(entry->width(), entry->sizeHint().width()) << "squeezed: " << entry->toolTip().toStdString();
        EXPECT_LE(entry->geometry().right(), strip->width()) << "cut: " << entry->toolTip().toStdString();
    }
    EXPECT_EQ(bar->overflowButton()->isVisible(), overflowed > 0);
    if (size.width() <= 800) {
        EXPECT_GT(overflowed, 0);
    }
    if (overflowed > 0) {
        bar->overflowButton()->click();
        ASSERT_NE(bar->overflowMenu(), nullptr);
        EXPECT_GE(bar->overflowMenu()->actions().size(), overflowed) << "the tools without room, and any entries";
        bar->overflowMenu()->close();
    }

    // The fitted picture sits in the middle of its view.
    viewer::RemoteDesktop* view = window->remoteDesktop();
    const QRect picture = view->rdImage()->geometry();
    const QPoint middle = view->viewport()->rect().center();
    EXPECT_LE(std::abs(picture.center().x() - middle.x()), 1);
    EXPECT_LE(std::abs(picture.center().y() - middle.y()), 1);

    // The bottom bar is whole, at the window's bottom edge.
    QWidget* bottom = window->bottomBar();
    const QRect bottomFrame(bottom->mapTo(window, QPoint(0, 0)), bottom->size());
    EXPECT_TRUE(window->rect().contains(bottomFrame)) << bottomFrame.x() << "," << bottomFrame.y() << " "
                                                      << bottomFrame.width() << "x" << bottomFrame.height();
    EXPECT_EQ(bottom->height(), viewer::NoxaBottomBarViewController::kBarHeight);
}

// The remote computer's name beside the bottom bar: whole at the window's
// default size; at its smallest the part that has room, ended with an
// ellipsis, never cut off at the edge.
TEST_F(SessionWindowSizeTest, TheComputersNameIsWholeOrEndsInAnEllipsis) {
    Session session;
    session.login.computerName = [] { return std::string("DEVPEER-PC"); };
    // The English texts, as the technician reads them.
    session.texts = farlink::test::readLanguageTable(viewer::VuLanguage::languagesFolder() / "en.json");
    startSession(session);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(showing(window->sessionPage()));
    QLabel* name = window->computerLabel();
    ASSERT_NE(name, nullptr);
    const QString whole = QStringLiteral("DEVPEER-PC");
    ASSERT_TRUE(running([&] { return name->text() == whole || name->text().endsWith(QChar(0x2026)); }));
    const auto shownWithinItsRoom = [&] {
        return name->fontMetrics().horizontalAdvance(name->text()) <= name->contentsRect().width();
    };

    resizeTo(QSize(1024, 700));
    EXPECT_EQ(name->text(), whole) << "the default size";
    EXPECT_TRUE(shownWithinItsRoom());
    savePicture(window, "bottom-bar-default-size");

    resizeTo(window->minimumSizeHint());
    const QString shown = name->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(window->width(), 800) << "two windows side by side on a 1920 pixel screen";
    EXPECT_TRUE(shownWithinItsRoom()) << shown.toStdString();
    EXPECT_TRUE(name->isVisible());
    savePicture(window, "bottom-bar-minimum-size");
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, SessionWindowLayoutTest, testing::Values(QSize(1920, 1080), QSize(800, 600)),
                         [](const testing::TestParamInfo<QSize>& info) {
                             return "W" + std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

}  // namespace
}  // namespace viewertest
