// The System tab's widgets, offscreen: the processes table with its level
// bars, the grouped dashboard, and the row menus that a secondary press
// opens. With FARLINK_SCREENSHOT_DIR set, the pictures are saved there.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "fixtures/FakeAgentSystemInfo.h"
#include "platform/MainQueue.h"
#include "platform/PriorityPool.h"
#include "support/LanguageTables.h"
#include "support/QtApplication.h"
#include "viewer/sysinfo/NoxaSystemInfoDataTypeConverter.h"
#include "viewer/sysinfoui/NoxaSystemInfoCategoryCell.h"
#include "viewer/sysinfoui/NoxaSystemInfoTableView.h"
#include "viewer/sysinfoui/NoxaSystemInfoViewController.h"

namespace {

using namespace viewer;

// Hands back each key as its own text, so the widgets show raw language keys; that is why the
// processes title is expected to read as the upper-cased key "SYSTEM_OPTIONS_1".
const SystemInfoTexts kWidgetTexts = [](const std::string& key) { return key; };

// A delegate that accepts every data type and returns default-constructed permissions. It records
// the name of each category the tab asks for, so `show` can check that the last request matches
// the data type it chose.
class WindowsSession : public NoxaSystemInfoViewControllerDelegate {
public:
    bool shouldSupportDataType(int64_t) override { return true; }
    SessionPermissions systemInfoViewControllerPermissions() override { return {}; }
    std::string sessionIdentifierForSystemInfoViewControllerSession() override { return "R-1"; }
    void requestUpdateCategoryWithIdentifier(const std::string& name) override { requests.push_back(name); }
    void didEmitEventWithDescription(const std::string&) override {}
    std::vector<std::string> requests;
};

// Writes the picture only when FARLINK_SCREENSHOT_DIR is set; without it the call does nothing, so
// the tests pass with or without a folder.
void saveShot(const QImage& image, const char* name) {
    if (const char* folder = std::getenv("FARLINK_SCREENSHOT_DIR")) image.save(QString(folder) + "/" + name);
}

// How many pixels of the picture have about this colour.
int pixelsOf(const QImage& image, QColor colour) {
    // Counts by brute force over every pixel; the viewport grabs this is used on are small enough
    // for that.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when each of red, green and blue is within 7 of the target, and alpha
            // is ignored. For example (0xd5, 0x3b, 0x3b) counts for 0xd93b3b, because the red
            // differs by 4.
            if (std::abs(c.red() - colour.red()) < 8 && std::abs(c.green() - colour.green()) < 8 &&
                std::abs(c.blue() - colour.blue()) < 8) {
                ++count;
            }
        }
    }
    return count;
}

// Delivers a full click as two synchronous events. The press reports `button` as held. The release
// reports no buttons held, because that one was let go.
void press(QWidget* target, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent event(QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button, modifiers);
    QApplication::sendEvent(target, &event);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), button, Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &release);
}

class SystemTabWidgetTest : public testing::Test {
protected:
    // The Qt application and the headless main queue must exist before the controller is built, so
    // anything it posts lands in `main`. The delegate is set on the logic first, so the
    // controller's first requests reach `session`.
    void SetUp() override {
        farlink::test::qtApplication();
        platform::MainQueue::install(main);
        logic->setDelegate(session);
        tab = std::make_unique<NoxaSystemInfoViewController>(logic, texts, nullptr, nullptr);
        tab->resize(1000, 520);
        tab->show();
    }
    // Destroys the tab first, then lets pool work finish and drains what it posted while the queue
    // is still installed. Only then does it remove the queue, so no queued callback outlives its
    // target.
    void TearDown() override {
        tab.reset();
        pool->waitUntilAllOperationsAreFinished();
        main->drain();
        platform::MainQueue::install(nullptr);
    }

    // Chooses the category in the outline and lets the agent's fixture
    // reply arrive.
    void show(int64_t type, const std::string& outlineName) {
        // Finds the outline row by its shown text, searching the whole tree from the first row and
        // stopping at one hit. Under `kWidgetTexts` that text is the raw language key.
        const auto matches = tab->outline()->model()->match(tab->outline()->model()->index(0, 0), Qt::DisplayRole,
                                                            QString::fromStdString(outlineName), 1,
                                                            Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(matches.size(), 1);
        // Emits the view's `clicked` signal directly, as a user's click would, so the controller's
        // category request runs without real mouse input.
        tab->outline()->clicked(matches[0]);
        // The category's wire name; the assertion proves the click turned into a request for that
        // category, and the same name then selects the fixture reply.
        const std::string name = *NoxaSystemInfoDataTypeConverter::rawValueForDataType(type);
        ASSERT_EQ(session->requests.back(), name);
        // The channel hands the reply on as UTF-8; the agent wrote ISO-8859-1.
        std::string data;
        // Re-encodes each ISO-8859-1 byte as UTF-8. Bytes below 0x80 pass through; others become
        // two bytes. For example 0xE9 becomes 0xC3 (0xC0 | 3) followed by 0xA9 (0x80 | 0x29).
        for (const uint8_t byte : fixtures::FakeAgentSystemInfo().reply(name)) {
            if (byte < 0x80) {
                data += char(byte);
            } else {
                data += char(0xC0 | (byte >> 6));
                data += char(0x80 | (byte & 0x3F));
            }
        }
        // Feeds the converted text to the logic as the reply for that category.
        const SystemInfoReply reply{"1", data, name};
        logic->processSystemInfoResponse(&reply);
        // The pool finishes the parsing first, so every result it posts to the main queue is
        // already there when `drain` runs.
        pool->waitUntilAllOperationsAreFinished();
        main->drain();
    }

    SystemInfoTexts texts = kWidgetTexts;
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    std::shared_ptr<platform::PriorityPool> pool = std::make_shared<platform::PriorityPool>(2);
    // Field initialisers run before `SetUp`. A subclass can therefore swap `texts` and `logic` in
    // its own `SetUp` before calling this one, which then wires the delegate to the replacement.
    std::shared_ptr<SystemTabLogic> logic =
        SystemTabLogic::create(kWidgetTexts, NoxaSystemInfoDataProcessor::create(kWidgetTexts, pool));
    std::shared_ptr<WindowsSession> session = std::make_shared<WindowsSession>();
    std::unique_ptr<NoxaSystemInfoViewController> tab;
};

// Processes live on table page 1 and the dashboard on page 0. The viewport is grabbed on its own
// so that other widgets' pixels don't enter the counts: more than 100 pixels near the first bar
// colour and at least one near the second.
TEST_F(SystemTabWidgetTest, ProcessesShowLevelBarsAndTheDashboardItsGroups) {
    show(SystemInfoDataType::kProcesses, "system_options_1");
    SystemInfoTablePage* processes = tab->tablePage(1);
    ASSERT_EQ(tab->pages()->currentWidget(), processes);
    EXPECT_EQ(tab->selectedOptionLabel()->text(), "SYSTEM_OPTIONS_1");
    QTableView* table = processes->tableView();
    ASSERT_EQ(table->model()->rowCount(), 3);
    EXPECT_EQ(table->rowHeight(0), 20);
    EXPECT_FALSE(table->horizontalHeader()->sectionsClickable());
    // The idle process uses 95 % of the processor: a bar nearly across.
    const QImage shot = tab->grab().toImage();
    saveShot(shot, "systemtab-processes.png");
    EXPECT_GT(pixelsOf(table->viewport()->grab().toImage(), QColor(0xd9, 0x3b, 0x3b)), 100);
    EXPECT_GT(pixelsOf(table->viewport()->grab().toImage(), QColor(0x3b, 0x82, 0xd9)), 0);

    show(SystemInfoDataType::kDashboard, "system_options");
    SystemInfoTablePage* dashboard = tab->tablePage(0);
    ASSERT_EQ(tab->pages()->currentWidget(), dashboard);
    QTableView* rows = dashboard->tableView();
    ASSERT_GT(rows->model()->rowCount(), 10);
    // Row 0 is a group heading, spanning both columns in a bold font; row 1 is an ordinary
    // two-cell row.
    EXPECT_EQ(rows->columnSpan(0, 0), 2) << "a heading spans the row";
    EXPECT_TRUE(rows->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(rows->columnSpan(1, 0), 1);
    saveShot(tab->grab().toImage(), "systemtab-dashboard.png");
}

// A press near the viewport's bottom-right corner, below the three rows, hits no index and must
// open no menu. A press on the first row opens a menu in which the check action is hidden, since
// this session's delegate grants default permissions.
TEST_F(SystemTabWidgetTest, ASecondaryPressOnARowOpensItsMenuAndBelowTheRowsNone) {
    show(SystemInfoDataType::kProcesses, "system_options_1");
    QTableView* table = tab->tablePage(1)->tableView();
    const QRect first = table->visualRect(table->model()->index(0, 0));
    press(table->viewport(), QPoint(table->viewport()->width() - 5, table->viewport()->height() - 5), Qt::RightButton);
    EXPECT_EQ(tab->openMenu(), nullptr);
    press(table->viewport(), first.center(), Qt::RightButton);
    ASSERT_NE(tab->openMenu(), nullptr);
    QMenu* menu = tab->openMenu();
    EXPECT_NE(menu->findChild<QAction*>("refresh"), nullptr);
    EXPECT_FALSE(menu->findChild<QAction*>("tovanproccheck")->isVisible()) << "checks are not permitted";
    EXPECT_NE(menu->findChild<QAction*>("updateevery"), nullptr);
    tab->closeAllPopovers();

    // Control with the primary button reports the click and selects.
    const QRect second = table->visualRect(table->model()->index(1, 0));
    // A Control press with the primary button is treated like a secondary press: it opens the row
    // menu and also selects the pressed row.
    press(table->viewport(), second.center(), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_NE(tab->openMenu(), nullptr);
    EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 1);
    tab->closeAllPopovers();
}

// Events live on table page 8. Moving the current index to row 1 must put exactly that row's
// message, as the logic's table reports it, into the detail pane.
TEST_F(SystemTabWidgetTest, TheEventsDetailFollowsTheCurrentRow) {
    show(SystemInfoDataType::kEventsApplication, "system_options_9");
    SystemInfoTablePage* events = tab->tablePage(8);
    ASSERT_EQ(tab->pages()->currentWidget(), events);
    ASSERT_NE(events->detailPane(), nullptr);
    QTableView* table = events->tableView();
    ASSERT_GE(table->model()->rowCount(), 2);
    table->setCurrentIndex(table->model()->index(1, 0));
    const std::string second = logic->tables()[8]->eventMessage(1);
    EXPECT_EQ(events->detailPane()->toPlainText().toStdString(), second);
}

// Reads the English language table once, on first use, and falls back to the key itself when the
// table has no entry.
std::string english(const std::string& key) {
    static const auto table =
        farlink::test::readLanguageTable(std::filesystem::path(FARLINK_SOURCE_DIR) / "resources/languages/en.json");
    const auto found = table.find(key);
    return found == table.end() ? key : found->second;
}

// The tab in English, as a technician sees it.
class SystemTabEnglishTest : public SystemTabWidgetTest {
protected:
    // Replaces the texts and the logic before the base `SetUp` runs, so both the controller and
    // the delegate wiring use the English strings.
    void SetUp() override {
        texts = english;
        logic = SystemTabLogic::create(english, NoxaSystemInfoDataProcessor::create(english, pool));
        SystemTabWidgetTest::SetUp();
    }
    // The texts of the labels shown on the tab, upper-cased, with how often
    // each is shown.
    std::map<QString, int> shownLabels() const {
        // Only labels visible within the tab that have non-empty text are counted, upper-cased so
        // they compare with the upper-cased titles.
        std::map<QString, int> shown;
        for (const auto* label : tab->findChildren<QLabel*>()) {
            if (label->isVisibleTo(tab.get()) && !label->text().isEmpty()) ++shown[label->text().toUpper()];
        }
        return shown;
    }
};

// For both pages the title must equal the upper-cased English name and appear on exactly one
// visible label. The icon label needs a pixmap and must be at least as wide as it. The second loop
// asks every data type from 0 to `kCount - 1` for a converter entry whose image name resolves to a
// theme icon.
TEST_F(SystemTabEnglishTest, EachPageIsTitledOnceAndEveryCategoryHasItsIcon) {
    struct Page {
        int64_t type;
        const char* key;
        const char* picture;
    };
    for (const Page& page : {Page{SystemInfoDataType::kDashboard, "system_options", "systemtab-dashboard.png"},
                             Page{SystemInfoDataType::kProcesses, "system_options_1", "systemtab-processes.png"}}) {
        show(page.type, english(page.key));
        const QString title = QString::fromStdString(english(page.key)).toUpper();
        EXPECT_EQ(tab->selectedOptionLabel()->text(), title);
        EXPECT_EQ(shownLabels()[title], 1) << page.key << " is titled more than once";
        const QLabel* icon = tab->selectedOptionImageView();
        EXPECT_FALSE(icon->pixmap().isNull()) << page.key;
        EXPECT_GE(icon->width(), icon->pixmap().width()) << page.key << "'s icon is cut";
        // Creates the artefacts folder if needed, so that the save can succeed.
        QDir().mkpath(FARLINK_ARTEFACTS_DIR);
        EXPECT_TRUE(tab->grab().save(QString(FARLINK_ARTEFACTS_DIR) + "/" + page.picture));
    }
    for (int64_t type = 0; type < SystemInfoDataType::kCount; ++type) {
        const auto* entry = NoxaSystemInfoDataTypeConverter::entryForDataType(type);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(NoxaSystemInfoCategoryCell::themeIcon(entry->imageName).isNull())
            << entry->languageKey << " " << entry->imageName << " has no icon";
    }
}

}  // namespace
