/*
 * Exercises the Qt strip that shows launched sessions as buttons. It covers their order, titles
 * and tooltips built from computer name and domain, the colour each state paints, clicks that
 * select, and the context menu that closes sessions. StripChoices stands in for the delegate and
 * records each selection and close list. Pictures of the strip in light and dark looks are saved
 * to an artefacts folder.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>

#include <filesystem>
#include <memory>

#include "console/launchui/VornLaunchedApplicationsViewController.h"
#include "console/widgets/KitAppearance.h"
#include "support/QtApplication.h"

using namespace console;

namespace {

// A null name or domain leaves that field unset, which the strip shows as "Unknown" with an empty
// tooltip.
LaunchRequest session(const std::string& id, const char* name, const char* domain, bool applet) {
    auto request = std::make_shared<ConnectToPcRequest>();
    request->_id = id;
    if (name) request->computername = name;
    if (domain) request->computerdomain = domain;
    request->IsApplet = applet;
    return request;
}

struct StripChoices final : VornLaunchedApplicationsViewControllerDelegate {
    void launchedApplicationsViewControllerDidUpdateSelection(const LaunchRequest& selected) override {
        selections.push_back(selected);
    }
    void launchedApplicationsViewController(const std::vector<LaunchRequest>& closeRequests) override {
        closes.push_back(closeRequests);
    }
    std::vector<LaunchRequest> selections;
    std::vector<std::vector<LaunchRequest>> closes;
};

// Sends a press at (20, 10) in the widget's own coordinates straight to it, so the test needs no
// real pointer.
void press(QWidget& target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(20, 10), target.mapToGlobal(QPointF(20, 10)), button, button,
                      modifiers);
    QApplication::sendEvent(&target, &event);
}

// Samples the pixel 4 px from the right edge and 3 px down, inside the button's fill, to read the
// colour its state paints.
QColor colourInside(VornLaunchedApplicationView& view) { return view.grab().toImage().pixelColor(view.width() - 4, 3); }

}  // namespace

TEST(LaunchedApplicationsStripUi, ShowsSessionsNewestFirstInTheirStates) {
    farlink::test::qtApplication();
    VornLaunchedApplicationsViewController strip;
    StripChoices choices;
    strip.setDelegate(&choices);
    strip.resize(640, 48);
    strip.show();
    const auto device = session("1", "ACCOUNTS-PC", "corp.example", false);
    const auto request = session("2", "laptop-17", "WORKGROUP", true);
    const auto unnamed = session("3", nullptr, nullptr, false);
    strip.setLaunchedRequests({device});
    // Set twice, as after successive launches. Views come back newest first, so the unnamed
    // session is first and the device session last.
    strip.setLaunchedRequests({device, request, unnamed});
    const auto views = strip.applicationViews();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0]->request(), unnamed);
    EXPECT_EQ(views[2]->request(), device);
    EXPECT_EQ(views[0]->titleLabel()->text().toStdString(), "Unknown");
    EXPECT_EQ(views[0]->toolTip(), "") << "no name, no domain";
    // The tooltip is the name and the domain on two lines.
    EXPECT_EQ(views[2]->toolTip(), "ACCOUNTS-PC\ncorp.example");

    // The device viewer is active, then the technician goes to the console.
    strip.updateFocusedRequest(request);
    EXPECT_EQ(views[1]->state(), LaunchedApplicationState::Selected);
    // The same fill the model test pins for the selected state.
    EXPECT_EQ(colourInside(*views[1]), QColor(0x00, 0x79, 0xAA));
    strip.updateFocusedRequest(nullptr);
    EXPECT_EQ(views[1]->state(), LaunchedApplicationState::SelectedInactive);
    // Selected-but-inactive paints white at the sampled pixel.
    EXPECT_EQ(colourInside(*views[1]), QColor(Qt::white));
    strip.updateFocusedRequest(device);
    EXPECT_EQ(views[2]->state(), LaunchedApplicationState::Selected);
    strip.updateFocusedRequest(nullptr);
    // Focusing another viewer moves Selected there and returns the old entry to Normal. Going back
    // to the console leaves the last focused entry SelectedInactive.
    EXPECT_EQ(views[1]->state(), LaunchedApplicationState::Normal);
    EXPECT_EQ(views[2]->state(), LaunchedApplicationState::SelectedInactive);
    QApplication::processEvents();
    // After layout runs, every view has a width and the newest session sits leftmost.
    EXPECT_GT(views[0]->geometry().right(), 0);
    EXPECT_LT(views[0]->x(), views[1]->x());
    const std::filesystem::path folder = FARLINK_ARTEFACTS_DIR;
    std::filesystem::create_directories(folder);
    // Pictures of the strip with the console active (state 2), then with
    // the support-request viewer selected (state 1).
    EXPECT_TRUE(strip.grab().save(QString::fromStdString((folder / "launched-sessions-console-active.png").string())));
    // Sets the selection directly, without any focus change, before the second picture.
    strip.setSelectedRequest(request);
    EXPECT_TRUE(strip.grab().save(QString::fromStdString((folder / "launched-sessions-selected.png").string())));
    // The same in the console's dark look.
    strip.setPalette(consoleDarkPalette());
    strip.setAutoFillBackground(true);
    QApplication::processEvents();
    EXPECT_TRUE(strip.grab().save(QString::fromStdString((folder / "launched-sessions-dark.png").string())));

    // A click selects; the older viewer's session is the one picked.
    choices.selections.clear();
    // views[2] is the oldest session; one left click reports it to the delegate once.
    press(*views[2], Qt::LeftButton);
    ASSERT_EQ(choices.selections.size(), 1u);
    EXPECT_EQ(choices.selections.back(), device);
}

TEST(LaunchedApplicationsStripUi, ContextMenuClosesSessions) {
    farlink::test::qtApplication();
    VornLaunchedApplicationsViewController strip;
    StripChoices choices;
    strip.setDelegate(&choices);
    const auto only = session("1", "PC-1", "corp", false);
    strip.setLaunchedRequests({only});
    // The menu is titled with the computer name; the unique_ptr takes ownership so it is deleted
    // at the end of the test.
    std::unique_ptr<QMenu> menu(strip.contextMenuFor(*strip.applicationViews().front()));
    EXPECT_EQ(menu->title().toStdString(), "PC-1");
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[1]->text().toStdString(), "Close Other Sessions");
    EXPECT_FALSE(menu->actions()[1]->isEnabled()) << "only one session is shown";
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    // Triggering close-all hands the delegate every shown session, here only one.
    menu->actions()[2]->trigger();
    ASSERT_EQ(choices.closes.size(), 1u);
    EXPECT_EQ(choices.closes.front(), std::vector<LaunchRequest>{only});

    // Control-click opens the menu, as a right click does; neither selects.
    press(*strip.applicationViews().front(), Qt::LeftButton, Qt::ControlModifier);
    press(*strip.applicationViews().front(), Qt::RightButton);
    EXPECT_TRUE(choices.selections.empty());
    int opened = 0;
    // Counts the visible top-level menus and deletes each one, so no menu outlives the test; the
    // two presses should have opened two.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* shown = dynamic_cast<QMenu*>(window); shown && shown->isVisible()) {
            ++opened;
            delete shown;
        }
    }
    EXPECT_EQ(opened, 2);
}
