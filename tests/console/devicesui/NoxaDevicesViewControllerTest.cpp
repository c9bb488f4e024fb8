// The devices tab as a window over the simulated technician web service:
// the tree and table with their statuses, search, the stored hide-offline
// state read back by a new tab, a device going offline at the next poll,
// connecting by double click, and the launched-sessions bar; pictures of
// the tab go to the artefacts folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHash>
#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeView>

#include <filesystem>

#include "../backend/BackendTest.h"
#include "console/common/ConfigIniManager.h"
#include "console/devices/MyComputersModel.h"
#include "RecordingDevicesTabHost.h"
#include "console/devicesui/NoxaDevicesViewController.h"
#include "console/devicesui/NoxaViewerTabButton.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaOutlineView.h"
#include "console/widgets/NoxaTableView.h"
#include "console/widgets/NoxaTextField.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "console/widgets/KitAppearance.h"
#include "../widgets/KitPalettes.h"
#include "support/Contrast.h"
#include "support/QtApplication.h"
#include "support/UserInput.h"

namespace {

using namespace test::console;
using console::LaunchRequest;
using console::NoxaDevicesViewController;
using fixtures::answer;

const std::string kWindowList =
    "<response><retcode>0x00000001</retcode><hash>H1</hash><lf>0</lf>"
    "<group_content><parent><id>10</id><name>ROOT</name></parent>"
    "<group><id>11</id><name>Office</name><group_content>"
    "<srv><id>2</id><n>Reception</n><uid>U2</uid><st>0</st><sv>9.9.9</sv></srv>"
    "<srv><id>1</id><n>Accounts</n><uid>U1</uid><st>1</st><sv>10.0.0</sv><cd>OFFICE</cd>"
    "<ls>2026-12-01 09:30:00</ls><cn>Ann</cn><cem>ann@example.com</cem></srv>"
    "</group_content></group>"
    "<srv><id>4</id><n>Home-PC</n><uid>U4</uid><st>1</st><lc>1</lc></srv>"
    "</group_content></response>";

class DevicesTabWindowTest : public BackendTest {
protected:
    DevicesTabWindowTest() { farlink::test::qtApplication(); }
    // The console's own look, as its main window gives it, unless another
    // is asked for.
    std::unique_ptr<QWidget> open(NoxaDevicesViewController& tab,
                                  const QPalette& look = console::consoleDarkPalette()) {
        auto view = tab.loadView();
        view->setPalette(look);
        view->resize(1100, 560);
        view->show();
        EXPECT_TRUE(runUntil([&] { return tab.computersModel()->root() != nullptr; }));
        QApplication::processEvents();
        return view;
    }
    QStringList treeTexts(NoxaDevicesViewController& tab) {
        QStringList texts;
        auto* tree = tab.groupsOutlineView();
        tree->expandAll();
        for (QModelIndex index = tree->model()->index(0, 0); index.isValid(); index = tree->indexBelow(index)) {
            texts << index.data().toString();
        }
        return texts;
    }
    QStringList tableNames(NoxaDevicesViewController& tab) {
        QStringList names;
        auto* model = tab.computersTableView()->model();
        for (int row = 0; row < model->rowCount(); ++row) names << model->index(row, 1).data().toString();
        return names;
    }
    void save(QWidget& view, const std::string& name) {
        const std::filesystem::path folder = FARLINK_ARTEFACTS_DIR;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(view.grab().save(QString::fromStdString((folder / name).string())));
    }
    static LaunchRequest session(const std::string& id, const std::string& domain, const std::string& name) {
        auto request = std::make_shared<console::ConnectToPcRequest>();
        request->_id = id;
        request->computerdomain = domain;
        request->computername = name;
        return request;
    }

    RecordingDevicesTabHost host{userData, "devices-tab-test.json"};
};

// The strongest contrast of a drawn pixel against the colour that fills
// most of `area`: the text on its background.
double inkContrast(const QImage& area) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) ++counts[area.pixel(x, y)];
    }
    QRgb background = 0;
    int most = 0;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        if (count.value() > most) std::tie(background, most) = std::pair(count.key(), count.value());
    }
    const auto rgb = [](QRgb c) { return farlink::test::Rgb{qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0}; };
    double best = 1;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        best = std::max(best, farlink::test::contrastRatio(rgb(count.key()), rgb(background)));
    }
    return best;
}

// The launched-sessions bar in the console's dark look and in a light one.
struct BarLook {
    const char* name;
    QPalette palette;
};
void PrintTo(const BarLook& look, std::ostream* out) { *out << look.name; }

class LaunchedSessionsBarLookTest : public DevicesTabWindowTest, public testing::WithParamInterface<BarLook> {};

TEST_P(LaunchedSessionsBarLookTest, NamesReadWhetherTheConsoleOrAViewerIsActive) {
    const auto& [look, palette] = GetParam();
    service.enqueue("0x00000102", answer(kWindowList));
    NoxaDevicesViewController tab(host);
    const auto view = open(tab, palette);
    const auto front = session("81", "DEVPEER", "DEVPEER-PC");
    host.active = {front, session("82", "OFFICE", "Accounts")};
    // A viewer is in front, then the console is (no viewer active).
    for (const auto& selected : {front, LaunchRequest()}) {
        host.selected = selected;
        tab.sessionListUpdated();
        QApplication::processEvents();
        const auto buttons = tab.barButtons();
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0]->selected(), selected != nullptr);
        // What the technician sees: the bar as drawn in the window.
        const QImage drawn = view->grab().toImage();
        for (auto* button : buttons) {
            for (QLabel* name : {button->titleView(), button->subtitleView()}) {
                // The name's own width: the label may reach the border.
                const QSize text(name->fontMetrics().horizontalAdvance(name->text()), name->height());
                const QRect where(name->mapTo(view.get(), QPoint(0, 0)), text.boundedTo(name->size()));
                EXPECT_GE(inkContrast(drawn.copy(where)), 4.5)
                    << look << ", " << (button->selected() ? "selected " : "") << name->text().toStdString();
            }
        }
        save(*view, std::string("devices-tab-sessions-") + look + (selected ? "-viewer-active" : "-console-active") +
                        ".png");
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, LaunchedSessionsBarLookTest,
                         testing::Values(BarLook{"dark", console::consoleDarkPalette()},
                                         BarLook{"light", farlink::test::lightKitPalette()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevicesTabWindowTest, TreeTableSearchAndDetails) {
    service.enqueue("0x00000102", answer(kWindowList));
    NoxaDevicesViewController tab(host);
    const auto view = open(tab);
    EXPECT_EQ(treeTexts(tab), (QStringList{"All devices (3)", "My devices (1)", "Office (2)"}));
    EXPECT_EQ(tableNames(tab), (QStringList{"Home-PC", "Reception", "Accounts"}));
    const auto status = tab.computersTableView()->model()->index(0, 0).data(Qt::DecorationRole);
    EXPECT_FALSE(status.value<QPixmap>().isNull());

    // Sorting by agent version puts 10.0.0 after 9.9.9. The column widens
    // for its sort indicator, so that its title stays whole.
    auto* header = tab.computersTableView()->horizontalHeader();
    const int unsortedWidth = header->sectionSize(2);
    tab.didClickTableColumn(2);
    EXPECT_EQ(tableNames(tab), (QStringList{"Home-PC", "Reception", "Accounts"}));
    const QString title = header->model()->headerData(2, Qt::Horizontal).toString();
    EXPECT_GT(header->sectionSize(2), unsortedWidth);
    // A square indicator as high as the header, then the title, 5 points
    // around each.
    EXPECT_GE(header->sectionSize(2), header->height() + 15 + header->fontMetrics().horizontalAdvance(title));
    tab.didClickTableColumn(2);
    EXPECT_EQ(tableNames(tab), (QStringList{"Accounts", "Reception", "Home-PC"}));

    // Selecting a device shows its panel; offline ones cannot be connected.
    tab.computersTableView()->selectRow(0);
    EXPECT_TRUE(tab.computerDetailsView()->isVisible());
    EXPECT_EQ(tab.deviceDetailsVC()->titleLabel()->text(), "Accounts");
    EXPECT_TRUE(tab.deviceDetailsVC()->connectButton()->isControlEnabled());
    EXPECT_EQ(tab.deviceDetailsVC()->tableView()->item(0, 1)->text(), "1 Dec 2026");
    EXPECT_EQ(tab.deviceDetailsVC()->tableView()->item(7, 1)->text(), "ann@example.com");
    save(*view, "devices-tab.png");
    tab.computersTableView()->selectRow(1);
    EXPECT_FALSE(tab.deviceDetailsVC()->connectButton()->isControlEnabled());
    EXPECT_FALSE(tab.deviceDetailsVC()->startChatButton()->isControlEnabled());
    EXPECT_TRUE(tab.deviceDetailsVC()->wolButton()->isControlEnabled());
    tab.closeDetails();
    EXPECT_FALSE(tab.computerDetailsView()->isVisible());

    // Search: the matching devices first, then a matching group.
    farlink::test::clickAndType(*tab.searchTextField(), "off");
    EXPECT_EQ(treeTexts(tab), (QStringList{"Matching devices (0)", "Office (2)"}));
    farlink::test::clickAndRetype(*tab.searchTextField(), "acc");
    EXPECT_EQ(treeTexts(tab), (QStringList{"Matching devices (1)"}));
    EXPECT_EQ(tableNames(tab), (QStringList{"Accounts"}));
    farlink::test::clickAndRetype(*tab.searchTextField(), "");
    EXPECT_EQ(treeTexts(tab).first(), "All devices (3)");
}

TEST_F(DevicesTabWindowTest, HideOfflineIsStoredAndAPollTakesADeviceOffline) {
    service.enqueue("0x00000102", answer(kWindowList));
    {
        NoxaDevicesViewController tab(host);
        const auto view = open(tab);
        tab.hideOfflineCheckbox()->setChecked(true);
        EXPECT_EQ(tableNames(tab), (QStringList{"Home-PC", "Accounts"}));
        EXPECT_TRUE(host.config->hideOfflineServers());
    }
    service.enqueue("0x00000102", answer(kWindowList));
    NoxaDevicesViewController tab(host);
    const auto view = open(tab);
    EXPECT_TRUE(tab.hideOfflineCheckbox()->isChecked());  // read back by a new tab
    EXPECT_EQ(tableNames(tab), (QStringList{"Home-PC", "Accounts"}));
    tab.computersTableView()->selectRow(1);
    ASSERT_TRUE(tab.computerDetailsView()->isVisible());

    // The selected device goes offline at the next poll: it leaves the
    // table and its panel closes.
    service.enqueue("0x00000102", answer("<response><retcode>0x00000001</retcode><hash>H2</hash><lf>1</lf><srvs>"
                                         "<srv><id>1</id><st>0</st></srv></srvs></response>"));
    advance(console::MyComputersModel::kPollInterval);
    ASSERT_TRUE(runUntil([&] { return tableNames(tab).size() == 1; }));
    EXPECT_FALSE(tab.computerDetailsView()->isVisible());

    // Unchecking brings both back and stores the state.
    tab.hideOfflineCheckbox()->setChecked(false);
    EXPECT_EQ(tableNames(tab).size(), 3);
    EXPECT_FALSE(host.config->hideOfflineServers());
    // An empty group shows the empty view.
    service.enqueue("0x00000102", answer("<response><retcode>0x00000001</retcode><hash>H3</hash><lf>0</lf>"
                                         "<group_content><parent><id>10</id><name>ROOT</name></parent>"
                                         "</group_content></response>"));
    tab.refreshAction();
    ASSERT_TRUE(runUntil([&] { return tableNames(tab).isEmpty(); }));
    EXPECT_TRUE(tab.noComputersView()->isVisible());
}

TEST_F(DevicesTabWindowTest, DoubleClickConnectsAndTheBarFollowsTheSessions) {
    service.enqueue("0x00000102", answer(kWindowList));
    NoxaDevicesViewController tab(host);
    const auto view = open(tab);
    EXPECT_FALSE(tab.viewersTabsHolder()->isVisible());

    service.enqueue("0x0000010D", answer("<response><retcode>0x00000001</retcode><request><id>77</id>"
                                         "<computerdomain>OFFICE</computerdomain><computername>Accounts"
                                         "</computername></request></response>"));
    tab.computersTableView()->selectRow(2);
    emit tab.computersTableView()->doubleClicked(tab.computersTableView()->model()->index(2, 1));
    ASSERT_TRUE(runUntil([&] { return host.launched.size() == 1; }));
    EXPECT_EQ(service.calls("0x0000010D")[0].params.at("server_uniqueid"), "U1");

    const auto first = host.launched[0];
    const auto other = session("78", "", "");
    host.active = {first, other};
    host.selected = first;
    tab.sessionListUpdated();
    QApplication::processEvents();
    ASSERT_TRUE(tab.viewersTabsHolder()->isVisible());
    const auto buttons = tab.barButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->title(), "OFFICE");
    EXPECT_EQ(buttons[0]->subtitle(), "Accounts");
    EXPECT_EQ(buttons[1]->title(), "Unknown");  // the text of "unknown"
    EXPECT_TRUE(buttons[0]->selected());
    EXPECT_EQ(host.launched.size(), 1u);  // marking it ran no click
    save(*view, "devices-tab-sessions.png");

    // The same sessions again keep the same buttons.
    tab.sessionListUpdated();
    QApplication::processEvents();
    EXPECT_EQ(tab.barButtons(), buttons);

    // A click brings the session's viewer forward.
    tab.selectedTabWithTag(*tab.viewersTabViews(), 1);
    EXPECT_EQ(host.launched.back(), other);

    host.active.clear();
    tab.sessionListUpdated();
    EXPECT_FALSE(tab.viewersTabsHolder()->isVisible());
}

}  // namespace
