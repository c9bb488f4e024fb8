// The devices tab as the signed-in technician first meets it: in the main
// window at its default size, over the development peer's device tree.
// With a device's details open beside it, the table still shows every
// column whole, without scrolling sideways, and the panel's rows are
// filled.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include "PeerDevices.h"
#include "console/app/ConsoleAppFakes.h"
#include "console/app/TabPlan.h"
#include "console/appui/NoxaDevicesTab.h"
#include "console/appui/NoxaMainWindowController.h"
#include "console/devices/MyComputersModel.h"
#include "console/widgets/NoxaTableView.h"
#include "support/QtApplication.h"

namespace test::console {
namespace {

using ::console::NoxaMainWindowController;

class MainWindowDevicesTest : public ControllerTest {
protected:
    MainWindowDevicesTest() {
        farlink::test::qtApplication();
        techServer.addResponder([this](const fixtures::ReceivedRequest& request) { return peer.respond(request); });
        auto services = fakeServices();
        services.mainWindows = [this](NoxaConsoleAppController& owner) {
            window = NoxaMainWindowController::create(
                owner, settings,
                {[](int64_t tag) -> std::unique_ptr<::console::NoxaMainViewTabController> {
                     if (tag == ::console::kDevicesTab) return std::make_unique<::console::NoxaDevicesTab>();
                     return nullptr;
                 },
                 nullptr, nullptr, nullptr});
            return window;
        };
        controller = NoxaConsoleAppController::create(std::move(services));
    }
    ~MainWindowDevicesTest() override {
        // The server outlives the peer it answers from: a request still
        // arriving on its thread must not reach it.
        techServer.setResponder({});
        controller.reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    devpeer::PeerDevices peer{kTechHost, "DEVPEER-1", "UID-1"};
    std::shared_ptr<NoxaMainWindowController> window;
};

TEST_F(MainWindowDevicesTest, TheTableStaysReadableBesideADevicesDetails) {
    settings.setDefaultTab(::console::kDevicesTab);
    signIn();
    ASSERT_TRUE(window);
    auto* tab = dynamic_cast<::console::NoxaDevicesTab*>(window->tabWithTag(::console::kDevicesTab));
    ASSERT_NE(tab, nullptr);
    auto& devices = tab->devices();
    ASSERT_TRUE(runUntil([&] { return devices.computersModel()->root() != nullptr; }));
    devices.computersModel()->stopGetPcsList();
    ASSERT_EQ(window->window()->size(), QSize(1100, 720)) << "the window's default size";

    auto* table = devices.computersTableView();
    const auto* model = table->model();
    int agentRow = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 1).data().toString() == "DEVPEER-PC") agentRow = row;
    }
    ASSERT_GE(agentRow, 0);
    table->selectRow(agentRow);
    QApplication::processEvents();
    ASSERT_TRUE(devices.computerDetailsView()->isVisible());

    // Every column is as wide as its title and its widest text, and all of
    // them fit: nothing scrolls sideways.
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
    auto* header = table->horizontalHeader();
    EXPECT_LE(header->length(), table->viewport()->width());
    for (int column = 0; column < model->columnCount(); ++column) {
        SCOPED_TRACE(model->headerData(column, Qt::Horizontal).toString().toStdString());
        EXPECT_GE(header->sectionSize(column), static_cast<QAbstractItemView*>(table)->sizeHintForColumn(column));
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
        EXPECT_FALSE(header->isSectionHidden(column));
    }

    // The peer's device fills every row of its details.
    auto* facts = devices.deviceDetailsVC()->tableView();
    ASSERT_EQ(facts->rowCount(), 9);
    for (int row = 0; row < facts->rowCount(); ++row) {
        SCOPED_TRACE(facts->item(row, 0)->text().toStdString());
        EXPECT_FALSE(facts->item(row, 1)->text().isEmpty());
    }

    QDir().mkpath(QStringLiteral(FARLINK_GALLERY_DIR));
    EXPECT_TRUE(window->window()->grab().save(QStringLiteral(FARLINK_GALLERY_DIR "/console-devices-details.png")));
}

}  // namespace
}  // namespace test::console
