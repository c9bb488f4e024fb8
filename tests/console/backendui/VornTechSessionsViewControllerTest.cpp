/*
 * Drives a VornTechSessionsViewController with the same diff the poller produces, so the rows show
 * what processUpdate makes of each change. The held vector carries the session references between
 * updates, and every update's diff is computed against it. Row labels read "name: count", and the
 * placeholder is shown only while there are no sessions.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "console/backendui/VornTechSessionsViewController.h"
#include "console/common/NoxaLanguage.h"
#include "support/QtApplication.h"

namespace {

using namespace console;

// Row labels in the controller's session order, read through the view built for each session.
std::vector<std::string> labels(const VornTechSessionsViewController& controller) {
    std::vector<std::string> result;
    for (const auto& session : controller.techSessions()) {
        result.push_back(controller.viewForTech(session)->textLabel()->text().toStdString());
    }
    return result;
}

// The poller's updates drive the rows: the real diff feeds the view.
TEST(TechSessionsView, RowsFollowThePollerUpdates) {
    farlink::test::qtApplication();
    NoxaLanguage::setLanguage("en");
    VornTechSessionsView view;
    VornTechSessionsViewController controller(&view);
    EXPECT_EQ(view.titleTextField->text(), "ACTIVE USERS");
    EXPECT_EQ(view.noTechsPlaceholder->text(), "Loading technicians list");

    std::vector<VornTechSessionRef> held;
    // Diffs each answer against held and feeds the result to the controller, as a poll would.
    const auto apply = [&](std::vector<VornTechCommunicationSession> answer) {
        controller.processUpdate(VornTechSessionsController::getUpdatedTechSessions(held, answer));
    };
    apply({{"Ana", "1", true, 2}, {"Bo", "2", true, 0}});
    // Each added row goes to the top.
    EXPECT_EQ(labels(controller), (std::vector<std::string>{"Bo: 0", "Ana: 2"}));
    EXPECT_TRUE(view.noTechsPlaceholder->isHidden());

    auto* anaRow = controller.viewForTech(held.front());
    // The same id with a new count updates the existing row instead of adding another.
    apply({{"Ana", "1", true, 5}, {"Bo", "2", true, 0}});
    EXPECT_EQ(controller.viewForTech(held.back()), anaRow) << "the same row shows the new count";
    EXPECT_EQ(anaRow->textLabel()->text(), "Ana: 5");

    // A new name under the same id renames the row without changing the order.
    apply({{"Ana", "1", true, 5}, {"Bob", "2", true, 0}});
    EXPECT_EQ(labels(controller), (std::vector<std::string>{"Bob: 0", "Ana: 5"}));

    // Renders the view to a PNG in the temp folder; only the save succeeding is checked.
    view.resize(260, 160);
    const QString png = QDir::temp().filePath("farlink-tech-sessions.png");
    EXPECT_TRUE(view.grab().save(png));

    // An empty answer removes every row and shows the placeholder again.
    apply({});
    EXPECT_TRUE(controller.techSessions().empty());
    EXPECT_FALSE(view.noTechsPlaceholder->isHidden());
}

}  // namespace
