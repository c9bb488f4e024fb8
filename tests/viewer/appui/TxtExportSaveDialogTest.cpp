/*
 * Drives the text-export controller through a real save-file dialog shown over an offscreen parent
 * window, and checks what the delegate records. Each test builds a TxtExportSaveDialog over the
 * fixture's window and hands it to exportData. It then accepts or rejects the dialog that appears
 * and pumps the headless main queue, for up to ten seconds, until the delegate has an event. An
 * accepted save must give exactly one "success" and the exported text in the chosen file. A
 * rejected one must give one "cancel" and leave the documents folder empty.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "support/QtApplication.h"
#include "support/TextShape.h"
#include "viewer/app/dialogs/TxtExportSaveDialog.h"

using viewer::NoxaTxtExportController;
using viewer::TxtExportSaveDialog;
namespace fs = std::filesystem;

namespace {

// Turns each delegate callback into one word in events, so a test can compare the whole sequence
// at once; for example, a single accepted save gives {"success"}. The error code passed to the
// failure callback is ignored.
struct RecordingDelegate : viewer::NoxaCSVExportControllerDelegate {
    void systemInfoExportControllerDidCanel(NoxaTxtExportController&) override { events.push_back("cancel"); }
    void systemInfoExportController(NoxaTxtExportController&, const std::optional<std::error_code>&) override {
        events.push_back("fail");
    }
    void systemInfoExportControllerDidSucceed(NoxaTxtExportController&) override { events.push_back("success"); }
    std::vector<std::string> events;
};

class TxtExportSaveDialogTest : public testing::Test {
protected:
    // The Qt application must exist before any widget is made. The headless queue is installed so
    // the tests can pump it with runUntil. The documents folder is created because the dialog is
    // expected to open there.
    void SetUp() override {
        farlink::test::qtApplication();
        platform::MainQueue::install(main);
        fs::create_directories(platform::Paths::documents());
        window = std::make_unique<QWidget>();
        window->show();
    }
    // Undoes SetUp in reverse: the controller and window go first, and the main queue is
    // uninstalled last.
    void TearDown() override {
        controller.reset();
        window.reset();
        platform::MainQueue::install(nullptr);
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    // Built when the fixture is constructed, before SetUp runs, and wired to the recording
    // delegate.
    std::shared_ptr<NoxaTxtExportController> controller = NoxaTxtExportController::initWithDelegate(delegate);
    std::unique_ptr<QWidget> window;
};

}  // namespace

TEST_F(TxtExportSaveDialogTest, AWindowModalSheetWritesTheChosenTextFile) {
    TxtExportSaveDialog sheet(window.get());
    // Handing over the sheet makes the controller open its dialog. The checks below expect save
    // mode, window modality over the test window, a txt suffix, the documents folder, and a
    // proposed name built from the export name and request id.
    controller->exportData("line one\n", "command_line_output", "REQ-7", sheet);
    QFileDialog* dialog = sheet.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), "txt");
    EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), platform::Paths::documents());
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    const std::string proposed = fs::path(dialog->selectedFiles().first().toStdString()).filename().string();
    EXPECT_TRUE(hasShape(proposed, "command_line_output_REQ-7_DDDDDDDD.txt")) << proposed;

    const fs::path chosen = platform::Paths::documents() / "chosen.txt";
    // Replaces the proposed name with a fixed path, so the written file can be read back
    // afterwards.
    dialog->selectFile(QString::fromStdString(chosen.string()));
    static_cast<QDialog*>(dialog)->accept();  // virtual: the file dialog checks the name
    ASSERT_TRUE(main->runUntil([&] { return !delegate->events.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"success"}));
    std::ifstream in(chosen);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "line one\n");
}

TEST_F(TxtExportSaveDialogTest, RejectingTheSheetCancels) {
    TxtExportSaveDialog sheet(window.get());
    controller->exportData("text", "output", "1", sheet);
    ASSERT_NE(sheet.dialog(), nullptr);
    // Rejecting instead of accepting must report a cancel and must write no file.
    sheet.dialog()->reject();
    ASSERT_TRUE(main->runUntil([&] { return !delegate->events.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"cancel"}));
    EXPECT_TRUE(fs::is_empty(platform::Paths::documents()));
}
