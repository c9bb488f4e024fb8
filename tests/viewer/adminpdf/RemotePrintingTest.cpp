// Printing what the remote computer sends: print jobs fetched by the file
// tab from the simulated agent's files, printed through a stand-in print
// dialog into a PDF file or offered to their application, and the default
// printer's menu.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "fixtures/files/LoopbackFileAgent.h"
#include "fixtures/files/RemoteFileSystem.h"
#include "platform/MainQueue.h"
#include "support/LogCapture.h"
#include "support/QtApplication.h"
#include "viewer/adminui/PdfJobPrinting.h"
#include "viewer/adminui/RemotePrintingFeature.h"
#include "viewer/feature/PacketRoutes.h"
#include "viewer/filesui/FTPViewController.h"
#include "viewer/widgets/NoxaButton.h"

namespace {

using namespace viewer;
namespace fs = std::filesystem;

using PrintJobAgent = fixtures::LoopbackFileAgent;

// Returns a fresh copy of `names` on each call, so a test can change the list afterwards and see
// whether the menu reads it again.
class FixedPrinters final : public PrinterCatalog {
public:
    std::vector<std::string> printerNames() const override { return names; }
    std::vector<std::string> names;
};

// The print dialog, answered at once: printed into `output` as a PDF, or
// cancelled.
class PrintIntoFile final : public PrintDialogRunner {
public:
    // Answers at once by calling `done` before returning, and counts showings and the parent
    // window. When printing, it points the printer at a PDF file at `output`, so the test can load
    // the printed pages back. When cancelling, the printer is left untouched and done(false)
    // follows.
    void choose(QPrinter& printer, QWidget* window, std::function<void(bool)> done) override {
        ++shown;
        shownOver = window;
        if (print) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(output));
        }
        done(print);
    }
    std::string output;
    bool print = true;
    int shown = 0;
    QWidget* shownOver = nullptr;
};

// A PDF of `sizes.size()` pages of those sizes in points, each with a
// frame drawn on it.
void writeTestPdf(const fs::path& path, const std::vector<QSizeF>& sizes) {
    // At 72 dots per inch one unit is one point, so the page sizes and drawing coordinates below
    // are in points. With zero margins the drawing starts at the page corner. `sizes` must not be
    // empty, since sizes[0] is read first.
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(sizes[0], QPageSize::Point));
    QPainter painter(&writer);
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0) {
            // A new size applies from the page begun next.
            writer.setPageSize(QPageSize(sizes[i], QPageSize::Point));
            writer.newPage();
        }
        // The frame is inset 10 points on each side: on a 200 x 300 page it starts at (10, 10) and
        // measures 180 x 280.
        painter.drawRect(QRectF(QPointF(10, 10), sizes[i] - QSizeF(20, 20)));
        painter.drawText(QPointF(30, 40), QString("page %1").arg(i + 1));
    }
}

class RemotePrintingTest : public ::testing::Test {
protected:
    // Setup order matters: the main queue goes in before any tab work, and the tab gets its host
    // before it is shown and given the agent. The feature is built after the tab because its
    // setDefaultPrinterName handler uses `tab`. The host's pointers are filled in last.
    void SetUp() override {
        farlink::test::qtApplication();
        platform::MainQueue::install(main);
        // The process id keeps concurrent runs in separate folders. remove_all clears whatever a
        // previous run left behind.
        base = fs::temp_directory_path() / ("farlink-remote-printing-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "remote" / "spool");
        writeTestPdf(base / "remote" / "spool" / "report.pdf", {{200, 300}, {300, 200}, {200, 300}});
        // Differs from report.pdf only in the case of its extension.
        std::ofstream(base / "remote" / "spool" / "report.PDF") << "not looked at";
        std::ofstream(base / "remote" / "spool" / "garbage.pdf") << "%PDF-1.4 but nothing of a document";
        // A document without a page.
        std::ofstream(base / "remote" / "spool" / "empty.pdf")
            << "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
               "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
        fs::copy_file(base / "remote" / "spool" / "report.pdf", base / "remote" / "spool" / "second.pdf");
        for (const char* name : {"page.xps", "cancel.xps"}) {
            std::ofstream(base / "remote" / "spool" / name, std::ios::binary) << std::string("PK\x03\x04xps", 7);
        }
        // A plain text file given an .xps name, unlike the two files written above it with the
        // same seven bytes.
        std::ofstream(base / "remote" / "spool" / "fake.xps") << "#!/bin/sh\n";
        printers->names = {"Office", "Lab", "Home"};
        printDialog->output = (base / "printed.pdf").string();
        agent = std::make_shared<PrintJobAgent>((base / "remote").string());
        // Each key is translated as "T:" plus the key, which is how printJob finds the "T:yes"
        // button.
        tab = std::make_unique<FTPViewController>([](const std::string& key) { return "T:" + key; });
        tab->setReceivedFilesFolder((base / "received").string());
        tab->setHost(&host);
        tab->show();
        tab->InitializeDataSource(agent, *agent, 2, false);
        feature = std::make_shared<RemotePrintingFeature>(RemotePrintingFeature::Services{
            .printing = {.printers = printers,
                         .printDialog = printDialog,
                         .openFile = [this](const std::string& path) {
                             opened.push_back(path);
                             return true;
                         },
                         .translate = [](const std::string& key) { return "T:" + key; },
                         .openPdf = openPdfJob},
            .setDefaultPrinterName = [this](const std::string& name) { tab->setDefaultPrinterName(name); }});
        host.feature = feature.get();
        host.tab = tab.get();
    }
    // Releases in a set order: the feature, then the tab. Queued main-thread tasks and deferred Qt
    // deletions run while the agent still exists, and only then is the agent dropped. The queue is
    // uninstalled before the folder is removed.
    void TearDown() override {
        feature.reset();
        tab.reset();
        main->drain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        agent.reset();
        platform::MainQueue::install(nullptr);
        fs::remove_all(base);
    }

    // Each turn delivers the agent's pending replies, runs Qt events and deferred deletions, then
    // checks `done`. Callers assert the result, giving the condition up to 20 seconds.
    bool pump(const std::function<bool()>& done) {
        return main->runUntil(
            [&] {
                agent->deliver();
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return done();
            },
            std::chrono::seconds(20));
    }
    // The remote computer sends `name` from its spool folder for printing;
    // the technician confirms; the download runs to its end.
    void printJob(const std::string& name) {
        // Asks as the remote computer would, for the file `name` in "/spool".
        tab->HandlePrintRemoteFileRequest(fixtures::agentfiles::remoteFileRequest("/spool", "spool", name, "1"));
        ASSERT_TRUE(pump([&] { return tab->openConfirmation() && tab->openConfirmation()->isVisible(); }));
        for (auto* button : tab->openConfirmation()->buttons())
            if (button->text() == "T:yes") button->click();
        // Waits until Host::ShowRemotePrinting has counted one more job than before. Updating
        // `jobsBefore` lets printJob run several times in one test.
        ASSERT_TRUE(pump([&] { return host.jobs > jobsBefore; }));
        jobsBefore = host.jobs;
    }
    // Where the tab stores a downloaded print job, under the received-files folder set in SetUp.
    std::string localJob(const std::string& name) const { return (base / "received" / "TmpFiles" / name).string(); }
    // The XPS window of the newest job, or null when no job is open.
    QDialog* xpsWindow() const { return feature->jobs().empty() ? nullptr : feature->jobs().back()->xpsWindow(); }

    // The session window's file tab: its finished print jobs go to the
    // feature, as the window hands them over.
    struct Host final : FTPViewController::Host {
        // Passes the feature everything the tab knows about the job. deleteRemoteFile captures the
        // tab pointer by value, so the handler does not depend on this Host staying in place.
        void ShowRemotePrinting(const std::string& localPath, const std::string& remotePath) override {
            ++jobs;
            feature->showRemotePrinting({.localPath = localPath,
                                         .remotePath = remotePath,
                                         .printFolder = tab->printJobsFolder(),
                                         .defaultPrinterName = tab->defaultPrinterName(),
                                         .window = tab,
                                         .deleteRemoteFile = [t = tab](const std::string& path) {
                                             t->DeleteFileOnPath(path);
                                         }});
        }
        RemotePrintingFeature* feature = nullptr;
        FTPViewController* tab = nullptr;
        int jobs = 0;
    };

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    fs::path base;
    std::shared_ptr<PrintJobAgent> agent;
    std::shared_ptr<FixedPrinters> printers = std::make_shared<FixedPrinters>();
    std::shared_ptr<PrintIntoFile> printDialog = std::make_shared<PrintIntoFile>();
    std::vector<std::string> opened;
    Host host;
    int jobsBefore = 0;
    std::unique_ptr<FTPViewController> tab;
    std::shared_ptr<RemotePrintingFeature> feature;
};

// Waits for one showing of the dialog and for the job list to empty. The printed file should keep
// all three pages, and only the middle one, 300 x 200, is wider than it is tall.
TEST_F(RemotePrintingTest, APdfJobIsPrintedPageByPage) {
    printJob("report.pdf");
    ASSERT_TRUE(pump([&] { return printDialog->shown == 1 && feature->jobs().empty(); }));
    EXPECT_EQ(printDialog->shownOver, tab->window());
    QPdfDocument printed;
    ASSERT_EQ(printed.load(QString::fromStdString(printDialog->output)), QPdfDocument::Error::None);
    ASSERT_EQ(printed.pageCount(), 3);
    // Each page turned its own way.
    for (const int page : {0, 1, 2}) {
        const QSizeF size = printed.pagePointSize(page);
        EXPECT_EQ(size.width() > size.height(), page == 1) << page;
    }
    // The PDF path leaves the remote job alone.
    EXPECT_TRUE(agent->commands.empty());
    EXPECT_TRUE(fs::exists(base / "remote" / "spool" / "report.pdf"));
}

// "report.PDF" is refused for its upper-case extension. The file with only a header and the
// catalogue with an empty page list both count as having no pages. In each case nothing is shown
// or sent, and the downloaded copy stays on disk.
TEST_F(RemotePrintingTest, UnprintableJobsAreLogLinesOnly) {
    struct Case {
        const char* name;
        const char* logged;
    };
    for (const Case& c : {Case{"report.PDF", "Error: unrecognized extension for printing..."},
                          Case{"garbage.pdf", "Error: Pdf file doesn't have pages..."},
                          Case{"empty.pdf", "Error: Pdf file doesn't have pages..."}}) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        printJob(c.name);
        ASSERT_TRUE(pump([&] { return feature->jobs().empty(); }));
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(printDialog->shown, 0);
        EXPECT_EQ(xpsWindow(), nullptr);
        EXPECT_TRUE(agent->commands.empty());
        EXPECT_TRUE(fs::exists(localJob(c.name)));
    }
}

// Every case, Cancel included, sends one command with code 1 naming "/spool/" plus the file, and
// the remote file then disappears. Only page.xps confirmed with OK reaches openFile: fake.xps with
// OK is not opened.
TEST_F(RemotePrintingTest, AnXpsJobIsOfferedThenDeletedOnTheRemoteComputer) {
    struct Case {
        const char* name;
        bool ok;
        bool opens;
    };
    for (const Case& c :
         {Case{"cancel.xps", false, false}, Case{"page.xps", true, true}, Case{"fake.xps", true, false}}) {
        SCOPED_TRACE(std::string(c.name) + (c.ok ? " OK" : " Cancel"));
        opened.clear();
        agent->commands.clear();
        printJob(c.name);
        ASSERT_TRUE(pump([&] { return xpsWindow() && xpsWindow()->isVisible(); }));
        const auto job = feature->jobs().back();
        EXPECT_EQ(job->infoLabel()->text(), "T:remotePrintingXPSWarning");
        // Centred over the session window.
        EXPECT_LE((xpsWindow()->geometry().center() - tab->window()->geometry().center()).manhattanLength(), 8);
        if (c.name == std::string("fake.xps") && c.ok) xpsWindow()->grab().save("/tmp/farlink-remote-printing-xps.png");
        (c.ok ? job->buttonOK() : job->buttonCancel())->click();
        ASSERT_TRUE(pump([&] { return !agent->commands.empty(); }));
        ASSERT_EQ(agent->commands.size(), 1u);
        EXPECT_EQ(agent->commands[0].code, 1u);
        EXPECT_EQ(agent->commands[0].first, std::string("/spool/") + c.name);
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{localJob(c.name)} : std::vector<std::string>{});
        // The local copy stays for the application; the session's
        // temporary files take it.
        EXPECT_TRUE(fs::exists(localJob(c.name)));
        EXPECT_TRUE(feature->jobs().empty());
        // The remote deletion finishes asynchronously, so the test pumps until the spool file is
        // gone.
        ASSERT_TRUE(pump([&] { return !fs::exists(base / "remote" / "spool" / c.name); }));
    }
    // The downloaded copies stay until the tab removes its temporary files, which takes page.xps
    // with them.
    tab->RemoveTemporaryFiles();
    EXPECT_FALSE(fs::exists(localJob("page.xps")));
}

// The submenu is built once: a second request returns the same menu, so "New", added in between,
// never appears. "Always Ask" follows the three printers as the fourth entry.
TEST_F(RemotePrintingTest, TheDefaultPrinterMenu) {
    QWidget anchor;
    QMenu* menu = feature->popoverSubmenu(kLocalDefaultPrinterEntry, &anchor);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(feature->popoverSubmenu("something else", &anchor), nullptr);
    // Read once: a printer added later does not show.
    printers->names.push_back("New");
    EXPECT_EQ(feature->popoverSubmenu(kLocalDefaultPrinterEntry, &anchor), menu);
    std::vector<std::string> titles;
    for (QAction* action : menu->actions()) titles.push_back(action->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Office", "Lab", "Home", "Always Ask"}));

    // Picks "Lab". The dialog then cancels, so the job ends without printing, but it still carries
    // "Lab".
    menu->actions()[1]->trigger();
    EXPECT_EQ(tab->defaultPrinterName(), "Lab");
    printDialog->print = false;
    printJob("report.pdf");
    ASSERT_FALSE(feature->jobs().empty());
    EXPECT_EQ(feature->jobs().back()->defaultPrinterName(), "Lab");
    ASSERT_TRUE(pump([&] { return feature->jobs().empty(); }));

    // "Always Ask" clears the tab's name, and the job then carries "ASK". Each job showed the
    // dialog once, two in total.
    menu->actions()[3]->trigger();
    EXPECT_EQ(tab->defaultPrinterName(), "");
    printJob("second.pdf");
    ASSERT_FALSE(feature->jobs().empty());
    EXPECT_EQ(feature->jobs().back()->defaultPrinterName(), "ASK");
    ASSERT_TRUE(pump([&] { return feature->jobs().empty(); }));
    EXPECT_EQ(printDialog->shown, 2);
}

}  // namespace
