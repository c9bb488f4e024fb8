// The system-information button's brief panel, offscreen: its tabs in each
// launch flavour, the quick-dashboard grid filled from the chat's records
// on the main queue, the request-details form and its save. With
// FARLINK_SCREENSHOT_DIR set, a picture of the panel is saved there.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainQueue.h"
#include "support/QtApplication.h"
#include "viewer/sysinfoui/BriefSystemInfoFeature.h"
#include "viewer/sysinfoui/NoxaDashboardView.h"
#include "viewer/sysinfoui/NoxaQuickDashboardView.h"
#include "viewer/sysinfoui/QuickDashboardCell.h"

namespace {

using namespace viewer;

// Drives the brief panel offscreen. briefKey brackets every text key so captions can be matched to
// keys, and threeTileRecord gives system, processor and memory parts that yield three tiles. The
// fixture creates the application, installs a headless main queue and shows a 900 by 600 window.
// start then builds the feature on a session context of a given flavour and platform, and click
// runs the system-information operation and drains the queue. The host callbacks offer the window
// as parent and anchor, hand out the details field and collect saves.
std::string briefKey(const std::string& key) { return "[" + key + "]"; }

std::shared_ptr<const QuickDashboard> threeTileRecord() {
    auto record = std::make_shared<QuickDashboard>();
    // Total memory 16777216 divided by 1024 gives the 16384 MB the memory tile shows.
    record->so = {.n = "Windows 11 Pro", .bn = "22631", .x64 = "1", .cn = "FRONT-DESK"};
    record->cpus.cpus = {{.n = "Intel Core i7-1165G7", .pc = "4", .lc = "8"}};
    record->ram = {.tpm = "16777216", .fpm = "8388608", .upm = "8388608"};
    return record;
}

class BriefSystemInfoPanelTest : public testing::Test {
protected:
    void SetUp() override {
        farlink::test::qtApplication();
        // Installed before any feature exists, because dashboard updates and clicks post their
        // work to it.
        platform::MainQueue::install(main);
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        window->show();
    }
    void TearDown() override {
        // The feature goes first, since its host callbacks return the window. The drain runs
        // whatever is still queued before the queue is removed.
        feature.reset();
        window.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
    }

    // The feature on a session of `flavour` whose remote side is `platform`.
    void start(int32_t flavour, int32_t platform = 0) {
        // The details callback reads the field at each call, so a test can change it between
        // openings.
        feature = std::make_shared<BriefSystemInfoFeature>(BriefSystemInfoHost{
            .window = [this] { return window.get(); },
            .anchor = [this] { return window.get(); },
            .requestDetails = [this] { return details; },
            .saveRequestDetails = [this](const RequestDetailsModel& model) { saved.push_back(model); },
            .texts = briefKey});
        SessionWindowContext context;
        context.flavour = flavour;
        context.platform = platform;
        feature->sessionInterfaceBuilt(context);
    }
    void click() {
        // The operation must be accepted; the drain then runs whatever the click posted.
        ASSERT_TRUE(feature->popoverOperation(kSystemInfoButtonOperation, {}));
        main->drain();
    }
    NoxaQuickDashboardView* grid() const { return feature->panel()->quickDashboardView(); }
    std::vector<std::string> captions() const {
        std::vector<std::string> shown;
        for (auto* cell : grid()->cells()) shown.push_back(cell->tfCaption()->text().toStdString());
        return shown;
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    std::unique_ptr<QWidget> window;
    std::shared_ptr<BriefSystemInfoFeature> feature;
    std::optional<RequestDetailsModel> details;
    std::vector<RequestDetailsModel> saved;
};

TEST_F(BriefSystemInfoPanelTest, TheRequestDetailsTabIsKeptInTheFlavoursWithRequestDetails) {
    // Flavours 0 to 7. Only 1, 4 and 7 get the second tab; the others have no request details view
    // at all.
    for (int32_t flavour = 0; flavour <= 7; ++flavour) {
        SCOPED_TRACE(flavour);
        start(flavour);
        click();
        auto* panel = feature->panel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        const bool both = flavour == 1 || flavour == 4 || flavour == 7;
        ASSERT_EQ(panel->tabView()->count(), both ? 2 : 1);
        EXPECT_EQ(panel->tabView()->tabText(0), "[tab_pc_group_details]");
        EXPECT_EQ(panel->tabView()->widget(0), grid());
        if (both) {
            EXPECT_EQ(panel->tabView()->tabText(1), "[tab_request_details]");
            EXPECT_EQ(panel->tabView()->widget(1), panel->requestDetailsView());
        } else {
            EXPECT_EQ(panel->requestDetailsView(), nullptr);
        }
        // One panel per window: the next click shows the same one.
        panel->hide();
        click();
        EXPECT_EQ(feature->panel(), panel);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->tabView()->count(), both ? 2 : 1);
        delete panel;
    }
}

TEST_F(BriefSystemInfoPanelTest, OpenedBeforeAnyDashboardItShowsAnEmptyGridAndTheSessionsDetails) {
    details = RequestDetailsModel{};
    details->Name = "Bob";
    details->Email = "bob@example.com";
    start(1);
    click();
    // No record has arrived yet, so the grid has neither items nor cells.
    EXPECT_EQ(grid()->numberOfItems(), 0);
    EXPECT_TRUE(grid()->cells().empty());
    auto* form = feature->panel()->requestDetailsView();
    EXPECT_EQ(form->tfInputName()->text(), "Bob");
    EXPECT_EQ(form->tfInputEmail()->text(), "bob@example.com");
    EXPECT_TRUE(form->tfInputNotes()->text().isEmpty());

    // Save hands the edited form to the session window.
    form->tfInputNotes()->setText("Printer jam");
    form->btnSave()->click();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Name, "Bob");
    EXPECT_EQ(saved[0].Notes, "Printer jam");

    // The next opening shows what the session keeps now.
    details = saved[0];
    feature->panel()->hide();
    form->tfInputNotes()->clear();
    click();
    EXPECT_EQ(form->tfInputNotes()->text(), "Printer jam");
}

TEST_F(BriefSystemInfoPanelTest, EveryDashboardReachesThePanelOnTheMainQueueAndReplacesAllTiles) {
    // The session's platform, not the record, decides the Mac marking checked below.
    start(0, BriefSystemInfoFeature::kMacPlatform);
    // A record from the chat makes the panel, but only on the main queue.
    feature->didUpdateQuickDashboardModel(threeTileRecord());
    EXPECT_EQ(feature->panel(), nullptr);
    main->drain();
    ASSERT_NE(feature->panel(), nullptr);
    EXPECT_EQ(captions(), (std::vector<std::string>{"[os]", "[cpu]", "[ram]"}));
    // Marked as a Mac's by the session's platform; the chat's own stays as it was.
    EXPECT_TRUE(grid()->quickDashboardModel()->isMacOS);
    // The first tile's picture follows that marking.
    EXPECT_EQ(grid()->dataSource()->front().imageName, "icon-quick-dash-mac");
    auto* cpu = grid()->cells()[1];
    EXPECT_EQ(cpu->tfUpperLine()->text(), "Intel Core i7-1165G7");
    // Physical and logical counts, 4 and 8, share the middle line.
    EXPECT_EQ(cpu->tfMiddleLine()->text(), "[cores_string] 4 ([logical] 8)");
    EXPECT_EQ(grid()->cells()[2]->tfUpperLine()->text(), "[total_space]: 16384 MB");

    // While the panel is open, a second record replaces every tile.
    click();
    ASSERT_TRUE(feature->panel()->isVisible());
    auto second = std::make_shared<QuickDashboard>();
    second->so.n = "Windows 10";
    // Two adapters give two network tiles after the system tile. The record has no processor or
    // memory parts, so those tiles are gone.
    second->networks.networks = {{.n = "Ethernet", .mac = "00:1A"}, {.n = "Wi-Fi", .mac = "00:1B"}};
    feature->didUpdateQuickDashboardModel(second);
    main->drain();
    EXPECT_EQ(captions(), (std::vector<std::string>{"[os]", "[network]", "[network]"}));
    EXPECT_EQ(grid()->cells()[2]->tfUpperLine()->text(), "Wi-Fi");
    EXPECT_EQ(grid()->cells()[2]->tfMiddleLine()->text(), "MAC: 00:1B");
    // The system tile's middle line is empty, since only the name was set.
    EXPECT_EQ(grid()->cells()[0]->tfMiddleLine()->text(), "");

    // A click hands the latest record over again: a new tile list, reloaded.
    const auto before = grid()->dataSource();
    const auto* firstCell = grid()->cells()[0];
    click();
    // Both the tile list and the cells are rebuilt, not reused.
    EXPECT_NE(grid()->dataSource(), before);
    EXPECT_EQ(grid()->cells().size(), 3u);
    EXPECT_NE(grid()->cells()[0], firstCell);
}

TEST_F(BriefSystemInfoPanelTest, TheGridLaysOutAFullRowOfThreeTiles) {
    start(1);
    feature->didUpdateQuickDashboardModel(threeTileRecord());
    click();
    auto* panel = feature->panel();
    ASSERT_EQ(grid()->cells().size(), 3u);
    // Layout settles through the event loop, so events are pumped until the third cell is visible
    // before the grab.
    farlink::test::pumpUntil([&] { return grid()->cells()[2]->isVisible(); });
    const QImage shot = panel->grab().toImage();
    // The picture is written only when the variable is set; the checks below run either way.
    if (const char* folder = std::getenv("FARLINK_SCREENSHOT_DIR")) {
        shot.save(QString(folder) + "/brief-system-info-panel.png");
    }
    const auto& cells = grid()->cells();
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(cells[i]->isVisible());
        EXPECT_FALSE(cells[i]->osImageView()->pixmap().isNull());
        EXPECT_EQ(cells[i]->width(), QuickDashboardCell::kWidth);
        EXPECT_GE(cells[i]->height(), QuickDashboardCell::kMinHeight);
        EXPECT_LE(cells[i]->height(), QuickDashboardCell::kMaxHeight);
        // All tiles share one row, and each x lies at least one tile width past the previous, so
        // tiles never overlap.
        EXPECT_EQ(cells[i]->y(), cells[0]->y());
        if (i > 0) {
            EXPECT_GE(cells[i]->x(), cells[i - 1]->x() + QuickDashboardCell::kWidth);
        }
        // Within the grid's visible area, side by side.
        const QRect inView(cells[i]->mapTo(grid()->viewport(), QPoint(0, 0)), cells[i]->size());
        EXPECT_TRUE(grid()->viewport()->rect().contains(inView)) << inView.x() << "," << inView.y();
    }
    EXPECT_FALSE(shot.isNull());
}

TEST(NoxaDashboardViewTest, TheChatsTileShowsItsTextsInItsLayout) {
    farlink::test::qtApplication();
    std::unique_ptr<NoxaDashboardView> tile(
        NoxaDashboardView::dashboardViewWithImage("icon-quick-dash-cpu", "CPU", "Core i5\r\nCores: 4"));
    tile->resize(260, 120);
    tile->show();
    EXPECT_EQ(tile->title(), "CPU");
    EXPECT_EQ(tile->description(), "Core i5\nCores: 4");
    EXPECT_EQ(tile->imageView()->size(), QSize(22, 22));
    EXPECT_FALSE(tile->imageView()->pixmap().isNull());
    EXPECT_TRUE(tile->titleTextField()->font().bold());
    EXPECT_EQ(tile->titleTextField()->font().pointSizeF(), 13.0);
    EXPECT_EQ(tile->descriptionTextField()->font().pointSizeF(), 11.0);
    // The title starts 8 after the picture; the description 8 below it.
    const auto* image = tile->imageView();
    const auto* title = tile->titleTextField();
    const auto* description = tile->descriptionTextField();
    EXPECT_EQ(image->geometry().topLeft(), QPoint(0, 0));
    // geometry().right() is the picture's last pixel column, so the title's x is that column plus
    // 1 plus kSpacing.
    EXPECT_EQ(title->x(), image->geometry().right() + 1 + NoxaDashboardView::kSpacing);
    EXPECT_NEAR(title->geometry().center().y(), image->geometry().center().y(), 1);
    EXPECT_EQ(description->x(), 0);
    EXPECT_GE(description->y(), std::max(title->geometry().bottom(), image->geometry().bottom()) + 1 +
                                    NoxaDashboardView::kSpacing);
    // A blank text shows empty.
    std::unique_ptr<NoxaDashboardView> blank(NoxaDashboardView::dashboardViewWithImage("unknown", "  ", "\t"));
    EXPECT_TRUE(blank->title().isEmpty());
    EXPECT_TRUE(blank->description().isEmpty());
}

}  // namespace
